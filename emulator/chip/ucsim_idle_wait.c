/* Preloaded into ucsim's s51. While its console waits for a command, s51 sleeps 100 ms at a time
 * between looks at its input (nanosleep of exactly that), so each batch of commands would wait up
 * to that long before it is even read. Here that one sleep becomes a wait on the console's input
 * for the same time at most: s51 wakes as soon as a command arrives. Every other call, a NULL or
 * invalid one included, is the C library's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <stddef.h>
#include <time.h>
#include <unistd.h>

#define CONSOLE_SLEEP_NS 100000000L
#define CONSOLE_SLEEP_MS 100

int nanosleep(const struct timespec* request, struct timespec* remaining) {
    if (request == NULL || request->tv_sec != 0 || request->tv_nsec != CONSOLE_SLEEP_NS) {
        static int (*library_nanosleep)(const struct timespec*, struct timespec*);
        if (library_nanosleep == NULL) {
            /* POSIX's way of taking a function from dlsym's object pointer. */
            *(void**)&library_nanosleep = dlsym(RTLD_NEXT, "nanosleep");
        }
        return library_nanosleep(request, remaining);
    }
    struct pollfd console = {STDIN_FILENO, POLLIN, 0};
    poll(&console, 1, CONSOLE_SLEEP_MS);
    if (remaining != NULL) {
        remaining->tv_sec = 0;
        remaining->tv_nsec = 0;
    }
    return 0;
}
