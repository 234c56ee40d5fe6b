#define _GNU_SOURCE
#include "core/descriptor_shortage.h"

#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

static bool IsShortage(int error) { return error == EMFILE || error == ENFILE; }

/* The error that stopped the process opening count more descriptors, or 0 if it could. */
static int RoomFor(int count) {
    int opened[CORE_SHORTAGE_HEADROOM];
    int got = 0;
    int error = 0;
    for (; got < count; ++got) {
        opened[got] = eventfd(0, EFD_CLOEXEC);
        if (opened[got] < 0) {
            error = errno;
            break;
        }
    }
    for (int i = 0; i < got; ++i) {
        close(opened[i]);
    }
    return error;
}

void core_shortage_watch(void) { errno = 0; }

/* errno alone does not tell for certain: a later call may overwrite it (libusb polls its device
 * monitor, which ends in EAGAIN). Nor does the room left afterwards alone: what libusb and libudev
 * held while they listed the devices is closed again by the time they return. */
int core_shortage(void) {
    const int seen = errno;
    if (IsShortage(seen)) {
        return seen;
    }
    const int error = RoomFor(CORE_SHORTAGE_HEADROOM);
    return IsShortage(error) ? error : 0;
}

char* core_name_shortage(char* text, unsigned long size, int shortage) {
    snprintf(text, size, "running out of file descriptors (%s: %s)", strerrorname_np(shortage),
             strerror(shortage));
    return text;
}
