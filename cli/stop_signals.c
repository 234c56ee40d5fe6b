#include "cli/stop_signals.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <sys/signalfd.h>
#include <unistd.h>

void stop_signals_take(struct stop_signals* stop) {
    sigemptyset(&stop->signals);
    sigaddset(&stop->signals, SIGINT);
    sigaddset(&stop->signals, SIGTERM);
    stop->descriptor = -1;
    if (pthread_sigmask(SIG_BLOCK, &stop->signals, &stop->previous) == 0) {
        stop->descriptor = signalfd(-1, &stop->signals, SFD_CLOEXEC | SFD_NONBLOCK);
    }
}

void stop_signals_release(struct stop_signals* stop) {
    if (stop->descriptor >= 0) {
        const struct timespec now = {0, 0};
        while (sigtimedwait(&stop->signals, NULL, &now) > 0) {
        }
        close(stop->descriptor);
        stop->descriptor = -1;
    }
    pthread_sigmask(SIG_SETMASK, &stop->previous, NULL);
}

static int64_t Nanoseconds(const struct timespec* time) {
    return (int64_t)time->tv_sec * 1000000000 + time->tv_nsec;
}

bool stop_signals_wait_until(const struct stop_signals* stop, const struct timespec* deadline) {
    struct pollfd ready = {stop->descriptor, POLLIN, 0};
    while (true) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t left = Nanoseconds(deadline) - Nanoseconds(&now);
        left = left < 0 ? 0 : left;
        const struct timespec timeout = {(time_t)(left / 1000000000), (long)(left % 1000000000)};
        const int result = ppoll(&ready, 1, &timeout, NULL);
        if (result > 0) {
            return true;
        }
        if (result == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool stop_signals_wait_readable(const struct stop_signals* stop, int descriptor) {
    struct pollfd ready[] = {{stop->descriptor, POLLIN, 0}, {descriptor, POLLIN, 0}};
    while (true) {
        const int result = ppoll(ready, 2, NULL, NULL);
        if (result > 0 || errno != EINTR) {
            return (ready[0].revents & POLLIN) != 0;
        }
    }
}
