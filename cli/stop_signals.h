/* SIGINT and SIGTERM as a request to stop, for a command that runs until told (watch, mon):
 * while they are taken they are held for the calling thread, so that they never cut a request
 * short, and read as they come between requests. Take them before the board is opened, so that
 * the threads libusb starts hold them too and the signals reach this thread. */
#ifndef FX2CTL_STOP_SIGNALS_H
#define FX2CTL_STOP_SIGNALS_H

#include <signal.h>
#include <stdbool.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

struct stop_signals {
    sigset_t signals;
    sigset_t previous;
    int descriptor; /* -1 when they could not be taken */
};

void stop_signals_take(struct stop_signals* stop);
/* Drops signals that came too late to be taken, then lets them through again. */
void stop_signals_release(struct stop_signals* stop);

static inline bool stop_signals_ready(const struct stop_signals* stop) {
    return stop->descriptor >= 0;
}
/* Sleeps until the CLOCK_MONOTONIC deadline; true as soon as a stop signal arrives (or has
 * arrived). */
bool stop_signals_wait_until(const struct stop_signals* stop, const struct timespec* deadline);
/* Sleeps until descriptor is readable; true as soon as a stop signal arrives (or has arrived),
 * false once it is readable (or cannot be waited on). */
bool stop_signals_wait_readable(const struct stop_signals* stop, int descriptor);

#ifdef __cplusplus
}
#endif

#endif
