/* fx2ctl mon LINE [LINE...]: one line for each edge the library's monitor finds on the lines,
 * until --count edges, SIGINT or SIGTERM, or a failed read. The level at the start is no edge.
 * With --quiet nothing is shown: a script waits for an edge by the exit status alone. */
#include <stdio.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/edge_output.h"
#include "cli/line_output.h"

/* Shows edges until told to stop; the exit status. */
static int ShowEdges(fx2_monitor* monitor, const struct invocation* invocation,
                     const struct stop_signals* stop) {
    const struct edge_style style = {invocation->edge_clock, invocation->json,
                                     invocation->edge_format};
    struct text_buffer line = {0};
    uint32_t shown = 0;
    int status = EXIT_DONE;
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
            status = EXIT_FAILED;
            break;
        }
        /* The monitor's descriptor is readable when the next read is due. */
        if (got == 1 || stop_signals_wait_readable(stop, fx2_monitor_fd(monitor))) {
            break;
        }
    }
    text_free(&line);
    return status;
}

int run_mon(const struct invocation* invocation) {
    /* Before the board opens: the threads libusb starts then hold the signals too. */
    struct stop_signals stop;
    stop_signals_take(&stop);
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!board_open_for_watching(&stop, &board, invocation)) {
        status = board_failure_status(&board);
    } else {
        fx2_monitor* monitor = board_start_monitor(&board, invocation);
        if (monitor != NULL) {
            status = ShowEdges(monitor, invocation, &stop);
            fx2_monitor_stop(monitor);
        }
    }
    board_close(&board);
    stop_signals_release(&stop);
    return status;
}
