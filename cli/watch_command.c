/* fx2ctl watch PORT: reads the port every interval and shows the first value and each change, with
 * the local time (or UTC), until it has shown --count lines, a read fails, or SIGINT or SIGTERM
 * asks it to stop. With --quiet it shows nothing and counts the changes alone. */
#include <stdio.h>
#include <time.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

static void AddMs(struct timespec* time, uint32_t ms) {
    time->tv_sec += (time_t)(ms / 1000);
    time->tv_nsec += (long)(ms % 1000) * 1000000;
    if (time->tv_nsec >= 1000000000) {
        time->tv_nsec -= 1000000000;
        ++time->tv_sec;
    }
}

static bool Before(const struct timespec* a, const struct timespec* b) {
    return a->tv_sec < b->tv_sec || (a->tv_sec == b->tv_sec && a->tv_nsec < b->tv_nsec);
}

/* Reads until told to stop; false once a read or the output failed. */
static bool Watch(struct board_connection* board, const struct invocation* invocation,
                  const struct stop_signals* stop) {
    const uint8_t port = invocation->ports[0];
    bool shownAny = false;
    uint32_t shown = 0;
    uint32_t lines = 0;
    struct text_buffer time = {0};
    struct text_buffer line = {0};
    bool done = true;
    /* Reads keep to the interval's beat; after a read that took longer, the next comes at
     * once. */
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (true) {
        uint32_t value = 0;
        if (!board_read(board, port, &value)) {
            done = false;
            break;
        }
        if (!shownAny || value != shown) {
            struct timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            text_clear(&time);
            format_calendar_time(&time, (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec,
                                 invocation->edge_clock == EDGE_CLOCK_UTC, 3);
            text_clear(&line);
            format_watch_line(&line, text_of(&time), port, value, invocation->json);
            if (!invocation->quiet && !write_line(stdout, text_of(&line))) {
                done = false;
                break;
            }
            shownAny = true;
            shown = value;
            if (invocation->has_count && ++lines == invocation->count) {
                break;
            }
        }
        AddMs(&next, invocation->interval_ms);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (Before(&next, &now)) {
            next = now;
        }
        if (stop_signals_wait_until(stop, &next)) {
            break;
        }
    }
    text_free(&line);
    text_free(&time);
    return done;
}

int run_watch(const struct invocation* invocation) { return board_run_watching(invocation, Watch); }
