#include "core/usb_context.h"

#include <libusb.h>
#include <pthread.h>
#include <stddef.h>

static pthread_mutex_t context_mutex = PTHREAD_MUTEX_INITIALIZER;
static libusb_context* context;
static unsigned holders;

libusb_context* core_context_acquire(int* libusb_error) {
    pthread_mutex_lock(&context_mutex);
    if (holders == 0) {
        const int made = libusb_init(&context);
        if (made != LIBUSB_SUCCESS) {
            context = NULL;
            pthread_mutex_unlock(&context_mutex);
            *libusb_error = made;
            return NULL;
        }
    }
    ++holders;
    libusb_context* const held = context;
    pthread_mutex_unlock(&context_mutex);
    return held;
}

void core_context_release(void) {
    pthread_mutex_lock(&context_mutex);
    if (holders > 0 && --holders == 0) {
        libusb_exit(context);
        context = NULL;
    }
    pthread_mutex_unlock(&context_mutex);
}
