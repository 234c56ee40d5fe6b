/* Preloaded in front of umockdev's library, writes one line for each usbfs call the program
 * makes to the file that FX2_USBFS_CALL_LOG names: the call's number and, for a submitted URB,
 * its type, its endpoint and the request type of its setup packet. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <linux/usbdevice_fs.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

typedef int (*IoctlFunction)(int, unsigned long, ...);

static void Log(unsigned long request, const void* argument) {
    const char* path = getenv("FX2_USBFS_CALL_LOG");
    FILE* log = path != NULL ? fopen(path, "a") : NULL;
    if (log == NULL) {
        return;
    }
    fprintf(log, "%d %#lx", (int)getpid(), request);
    if (request == USBDEVFS_SUBMITURB) {
        const struct usbdevfs_urb* urb = argument;
        fprintf(log, " type=%u endpoint=%#x", urb->type, urb->endpoint);
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8) {
            fprintf(log, " requesttype=%#x", ((const unsigned char*)urb->buffer)[0]);
        }
    }
    fputc('\n', log);
    fclose(log);
}

int ioctl(int fd, unsigned long request, ...) {
    static IoctlFunction real_ioctl;
    if (real_ioctl == NULL) {
        /* POSIX's way to take a function from dlsym (ISO C has no such conversion). */
        *(void**)&real_ioctl = dlsym(RTLD_NEXT, "ioctl");
    }
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (_IOC_TYPE(request) == 'U') {
        Log(request, argument);
    }
    return real_ioctl(fd, request, argument);
}
