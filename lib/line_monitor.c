/* Edges on lines, found by reading them on a beat, each round one request where the board allows
 * it. No thread of the library's own: the board is read while the caller waits in
 * fx2_monitor_read, and a timerfd armed for the next
 * round lets the caller wait for it beside its own descriptors. A monitor is kept behind a handle
 * as a board is, so that one used after its stop is caught. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include "core/reasons.h"
#include "fx2control.h"
#include "lib/board_state.h"
#include "lib/handle_table.h"
#include "lib/lines.h"
#include "lib/open_boards.h"

#define NS_PER_SECOND UINT64_C(1000000000)

static struct timespec Timespec(uint64_t ns) {
    return (struct timespec){(time_t)(ns / NS_PER_SECOND), (long)(ns % NS_PER_SECOND)};
}

static uint64_t SaturatingSum(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

struct watched {
    unsigned line;
    size_t index;
    unsigned level; /* the level that counts */
    bool pending;   /* another level seen, not yet held for the debounce time */
    struct lib_moment pending_since;
    unsigned start_level;
};

/* A round's levels by port, each with the moment its read returned. */
struct round_read {
    unsigned values[FX2_PORT_COUNT];
    struct lib_moment returned[FX2_PORT_COUNT];
};

struct monitor {
    fx2_board* board;
    struct watched lines[FX2_LINE_COUNT];
    size_t line_count;
    unsigned ports[FX2_PORT_COUNT];
    size_t port_count;
    /* What a round's first request is, for the reason when the board is not there to read. */
    struct core_setup first;
    int edges;
    uint64_t interval;
    uint64_t debounce;
    /* Readable from the time the next round is due (CLOCK_MONOTONIC, absolute) until it is armed
     * again for a later one: it is never read. */
    int timer;
    /* Armed for a moment past, so readable until armed again: rounds always due (an interval of
     * 0) need not arm it anew each time. */
    bool timer_readable;
    uint64_t next_due;
    /* One round's edges at most: a round runs only once the last one's are taken. */
    struct fx2_edge ready[FX2_LINE_COUNT];
    size_t ready_first;
    size_t ready_count;
    /* The code and the reason of the read that ended it; 0 while it lasts. */
    int spent;
    char* spent_reason;
};

static struct lib_handles monitors = LIB_HANDLES_INITIALIZER;

static void Free(struct monitor* monitor) {
    if (monitor->timer >= 0) {
        close(monitor->timer);
    }
    free(monitor->spent_reason);
    free(monitor);
}

/* The round's levels, with the board to itself. */
static int ReadLines(struct monitor* monitor, struct round_read* read) {
    struct lib_held_board held;
    int code = lib_hold_board(monitor->board, &monitor->first, &held);
    if (code != FX2_OK) {
        return code;
    }
    code =
        lib_read_levels(&held, monitor->ports, monitor->port_count, read->values, read->returned);
    lib_release_board(&held);
    return code;
}

static void Count(struct monitor* monitor, struct watched* watched, unsigned level,
                  struct lib_moment seen) {
    watched->level = level;
    watched->pending = false;
    const enum fx2_edge_kind kind = level != 0 ? FX2_EDGE_RISING : FX2_EDGE_FALLING;
    if ((monitor->edges & (int)kind) != 0) {
        monitor->ready[(monitor->ready_first + monitor->ready_count++) % FX2_LINE_COUNT] =
            (struct fx2_edge){watched->line, watched->index, kind, seen.monotonic, seen.realtime};
    }
}

/* A round: the ports read, and each line's new level counted or kept waiting. */
static int Round(struct monitor* monitor) {
    struct round_read read;
    const int failed = ReadLines(monitor, &read);
    if (failed != FX2_OK) {
        return failed;
    }
    for (size_t i = 0; i < monitor->line_count; ++i) {
        struct watched* watched = &monitor->lines[i];
        const unsigned port = lib_port_of_line(watched->line);
        const struct lib_moment returned = read.returned[port];
        const unsigned level = lib_level_of_line(watched->line, read.values[port]);
        if (level == watched->level) {
            watched->pending = false;
        } else if (monitor->debounce == 0) {
            Count(monitor, watched, level, returned);
        } else if (!watched->pending) {
            watched->pending = true;
            watched->pending_since = returned;
        } else if (returned.monotonic - watched->pending_since.monotonic >= monitor->debounce) {
            Count(monitor, watched, level, watched->pending_since);
        }
    }
    return FX2_OK;
}

/* The descriptor readable while a call would not wait: an edge waits to be taken, the monitor is
 * spent, or a round is due; otherwise armed for when the next round is. */
static void ArmTimer(struct monitor* monitor) {
    static const struct itimerspec kPast = {{0, 0}, {0, 1}};
    const bool now = monitor->ready_count > 0 || monitor->spent != 0 ||
                     monitor->next_due <= lib_clock_ns(CLOCK_MONOTONIC);
    if (now && monitor->timer_readable) {
        return;
    }
    const struct itimerspec at = {{0, 0}, Timespec(monitor->next_due)};
    monitor->timer_readable =
        timerfd_settime(monitor->timer, TFD_TIMER_ABSTIME, now ? &kPast : &at, NULL) == 0 && now;
}

/* The beat: the next round one interval after the last was due, or at once when that has passed
 * already. */
static void ScheduleNext(struct monitor* monitor) {
    const uint64_t now = lib_clock_ns(CLOCK_MONOTONIC);
    const uint64_t next = SaturatingSum(monitor->next_due, monitor->interval);
    monitor->next_due = next > now ? next : now;
    ArmTimer(monitor);
}

static int Spend(struct monitor* monitor, int code) {
    monitor->spent = code;
    monitor->spent_reason = strdup(core_last_reason());
    ArmTimer(monitor);
    return code;
}

static int Read(struct monitor* monitor, struct fx2_edge* edge, int timeout_ms) {
    if (monitor->spent != 0) {
        return core_fail(monitor->spent, "%s",
                         monitor->spent_reason != NULL ? monitor->spent_reason : "");
    }
    const uint64_t deadline = timeout_ms < 0 ? UINT64_MAX
                                             : SaturatingSum(lib_clock_ns(CLOCK_MONOTONIC),
                                                             (uint64_t)timeout_ms * 1000000u);
    while (monitor->ready_count == 0) {
        const uint64_t now = lib_clock_ns(CLOCK_MONOTONIC);
        if (now >= monitor->next_due) {
            /* Rounds back to back would take the board again the moment they let it go, and
             * another thread's request on it would wait for as long as the monitor is read. */
            if (lib_board_awaited(monitor->board)) {
                sched_yield();
            }
            const int failed = Round(monitor);
            if (failed != FX2_OK) {
                return Spend(monitor, failed);
            }
            ScheduleNext(monitor);
            /* Checked after each round too: with rounds always due (an interval of 0, or a board
             * slower than the interval) the wait below is never reached. */
            if (monitor->ready_count == 0 && lib_clock_ns(CLOCK_MONOTONIC) >= deadline) {
                return 0;
            }
            continue;
        }
        if (now >= deadline) {
            return 0;
        }
        /* The timer wakes the wait when the round is due. */
        struct pollfd due = {monitor->timer, POLLIN, 0};
        const struct timespec left = Timespec(deadline - now);
        if (ppoll(&due, 1, timeout_ms < 0 ? NULL : &left, NULL) < 0 && errno == EINTR) {
            return 0;
        }
    }
    *edge = monitor->ready[monitor->ready_first];
    monitor->ready_first = (monitor->ready_first + 1) % FX2_LINE_COUNT;
    if (--monitor->ready_count == 0) {
        ArmTimer(monitor);
    }
    return 1;
}

static int Start(struct monitor* monitor) {
    monitor->timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    /* Armed for a moment long past: readable, the first round being due at once. */
    const struct itimerspec past = {{0, 0}, {0, 1}};
    if (monitor->timer < 0 ||
        timerfd_settime(monitor->timer, TFD_TIMER_ABSTIME, &past, NULL) != 0) {
        const int why = errno;
        return core_fail(
            why == EMFILE || why == ENFILE || why == ENOMEM ? FX2_ERROR_NO_RESOURCES : FX2_ERROR_IO,
            "cannot make the monitor's timer: %s", strerror(why));
    }
    monitor->timer_readable = true;
    /* The levels at the start: the lines count them as they are, without an edge. */
    monitor->next_due = lib_clock_ns(CLOCK_MONOTONIC);
    struct round_read read;
    const int failed = ReadLines(monitor, &read);
    if (failed != FX2_OK) {
        return failed;
    }
    for (size_t i = 0; i < monitor->line_count; ++i) {
        struct watched* watched = &monitor->lines[i];
        watched->level =
            lib_level_of_line(watched->line, read.values[lib_port_of_line(watched->line)]);
        watched->start_level = watched->level;
    }
    ScheduleNext(monitor);
    return FX2_OK;
}

int fx2_monitor_start(fx2_board* board, const unsigned int* lines, size_t count, int edges,
                      uint64_t interval_ns, uint64_t debounce_ns, fx2_monitor** started) {
    if (started == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_monitor_start got NULL for the monitor");
    }
    *started = NULL;
    const int bad = lib_check_lines("fx2_monitor_start", lines, count, true);
    if (bad != FX2_OK) {
        return bad;
    }
    if (edges < FX2_EDGE_RISING || edges > FX2_EDGES_BOTH) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_monitor_start got edges %d: FX2_EDGE_RISING, FX2_EDGE_FALLING or "
                         "FX2_EDGES_BOTH",
                         edges);
    }
    struct monitor* monitor = calloc(1, sizeof *monitor);
    if (monitor == NULL) {
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for a monitor");
    }
    monitor->board = board;
    monitor->timer = -1;
    monitor->line_count = count;
    for (size_t i = 0; i < count; ++i) {
        monitor->lines[i] = (struct watched){.line = lines[i], .index = i};
    }
    monitor->port_count = lib_ports_of_lines(lines, count, monitor->ports);
    monitor->first =
        monitor->port_count == 1 ? lib_read_request(monitor->ports[0]) : lib_read_state_request();
    monitor->edges = edges;
    monitor->interval = interval_ns;
    monitor->debounce = debounce_ns;
    const int code = Start(monitor);
    if (code != FX2_OK) {
        Free(monitor);
        return code;
    }
    const uintptr_t handle = lib_keep(&monitors, monitor);
    if (handle == 0) {
        Free(monitor);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for one more monitor");
    }
    *started = (fx2_monitor*)handle;
    return FX2_OK;
}

static int Stopped(const char* function, enum lib_lookup why) {
    return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s got a monitor %s", function,
                     why == LIB_CLOSED_MEANWHILE ? "that was stopped meanwhile"
                                                 : "that is stopped (or never was one)");
}

int fx2_monitor_read(fx2_monitor* handle, struct fx2_edge* edge, int timeout_ms) {
    if (handle == NULL || edge == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_monitor_read got NULL for the monitor or the edge");
    }
    struct lib_slot* slot = NULL;
    enum lib_lookup why = LIB_NOT_OPEN;
    struct monitor* monitor = lib_lock(&monitors, (uintptr_t)handle, &slot, &why);
    if (monitor == NULL) {
        return Stopped("fx2_monitor_read", why);
    }
    const int got = Read(monitor, edge, timeout_ms);
    lib_unlock(slot);
    return got;
}

int fx2_monitor_fd(const fx2_monitor* handle) {
    struct lib_slot* slot = NULL;
    enum lib_lookup why = LIB_NOT_OPEN;
    struct monitor* monitor = lib_lock(&monitors, (uintptr_t)handle, &slot, &why);
    if (monitor == NULL) {
        return -1;
    }
    const int timer = monitor->timer;
    lib_unlock(slot);
    return timer;
}

int fx2_monitor_start_levels(fx2_monitor* handle, unsigned int* levels, size_t count) {
    if (levels == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_monitor_start_levels got NULL for the levels");
    }
    struct lib_slot* slot = NULL;
    enum lib_lookup why = LIB_NOT_OPEN;
    struct monitor* monitor = lib_lock(&monitors, (uintptr_t)handle, &slot, &why);
    if (monitor == NULL) {
        return Stopped("fx2_monitor_start_levels", why);
    }
    int code = FX2_OK;
    if (count != monitor->line_count) {
        code = core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_monitor_start_levels got a count of %zu for a monitor of %zu line(s)",
                         count, monitor->line_count);
    }
    for (size_t i = 0; code == FX2_OK && i < count; ++i) {
        levels[i] = monitor->lines[i].start_level;
    }
    lib_unlock(slot);
    return code;
}

void fx2_monitor_stop(fx2_monitor* handle) {
    struct monitor* monitor = lib_let_go(&monitors, (uintptr_t)handle);
    if (monitor != NULL) {
        Free(monitor);
    }
}
