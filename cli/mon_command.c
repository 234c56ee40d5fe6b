/* fx2ctl mon LINE [LINE...]: one line for each edge the library's monitor finds on the lines,
 * until --count edges, SIGINT or SIGTERM, or a failed read. The level at the start is no edge.
 * With --quiet nothing is shown: a script waits for an edge by the exit status alone. */
#include <stdio.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/edge_output.h"
#include "cli/line_output.h"

/* Shows edges until told to stop; false once a read or the output failed. */
static bool ShowEdges(fx2_monitor* monitor, const struct invocation* invocation,
                      const struct stop_signals* stop) {
    const struct edge_style style = {invocation->edge_clock, invocation->json,
                                     invocation->edge_format};
    struct text_buffer line = {0};
    uint32_t shown = 0;
    bool done = true;
    while (true) {
        struct fx2_edge edge;
        int got = 0;
        while ((got = board_next_edge(invocation, monitor, &edge)) == 1) {
            text_clear(&line);
            format_edge_line(&line, &edge, invocation->lines[edge.index].name, &style);
            if (!invocation->quiet && !write_line(stdout, text_of(&line))) {
                got = -1;
                break;
            }
            if (invocation->has_count && ++shown == invocation->count) {
                break;
            }
        }
        if (got < 0) {
            done = false;
            break;
        }
        /* The monitor's descriptor is readable when the next read is due. */
        if (got == 1 || stop_signals_wait_readable(stop, fx2_monitor_fd(monitor))) {
            break;
        }
    }
    text_free(&line);
    return done;
}

static bool WatchEdges(struct board_connection* board, const struct invocation* invocation,
                       const struct stop_signals* stop) {
    fx2_monitor* monitor = board_start_monitor(board, invocation);
    if (monitor == NULL) {
        return false;
    }
    const bool done = ShowEdges(monitor, invocation, stop);
    fx2_monitor_stop(monitor);
    return done;
}

int run_mon(const struct invocation* invocation) {
    return board_run_watching(invocation, WatchEdges);
}
