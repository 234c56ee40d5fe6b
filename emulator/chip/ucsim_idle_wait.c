/* Preloaded into ucsim's s51. While its console waits for a command, s51 sleeps 100 ms at a time
 * between looks at its input, so each batch of commands would wait up to that long before it is
 * even read. Here the sleep becomes a wait on the console's input for the same time at most: s51
 * wakes as soon as a command arrives. s51 sleeps nowhere else. */
#include <poll.h>
#include <time.h>
#include <unistd.h>

int nanosleep(const struct timespec* request, struct timespec* remaining) {
    struct pollfd console = {STDIN_FILENO, POLLIN, 0};
    poll(&console, 1, (int)(request->tv_sec * 1000 + request->tv_nsec / 1000000));
    if (remaining != NULL) {
        remaining->tv_sec = 0;
        remaining->tv_nsec = 0;
    }
    return 0;
}
