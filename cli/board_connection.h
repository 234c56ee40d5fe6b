/* The board for one fx2ctl command, through the library as any other program reaches it: opened
 * as the person chose it and closed again. Each failure is said on standard error, after the
 * library's reason line, naming what failed. */
#ifndef FX2CTL_BOARD_CONNECTION_H
#define FX2CTL_BOARD_CONNECTION_H

#include <fx2control.h>
#include <stdbool.h>
#include <stdint.h>

#include "cli/invocation.h"
#include "cli/stop_signals.h"

#ifdef __cplusplus
extern "C" {
#endif

struct board_connection {
    fx2_board* board;
    /* The library found a setting of the environment malformed (FX2_CONTROL_USB_IDS): bad
     * usage, as a malformed FX2_CONTROL_BOARD is. */
    bool bad_setting;
};

/* Opens the board invocation chose (the first when it chose none). */
bool board_open(struct board_connection* connection, const struct invocation* invocation);
void board_close(struct board_connection* connection);
/* The exit status for a command whose connection failed. */
int board_failure_status(const struct board_connection* connection);

bool board_send_mode(struct board_connection* connection, uint16_t word);
bool board_write(struct board_connection* connection, uint8_t port, uint8_t value);
/* The port's value as the window computes it, reply[1] * 256 + reply[0]. */
bool board_read(struct board_connection* connection, uint8_t port, uint32_t* value);

/* The levels of invocation's lines, each port read once. */
bool board_get_lines(struct board_connection* connection, const struct invocation* invocation,
                     unsigned* levels);
/* One change of each port the lines lie on (a read and a write on a three-request board). */
bool board_set_lines(struct board_connection* connection, const struct invocation* invocation);
bool board_toggle_lines(struct board_connection* connection, const struct invocation* invocation);
/* invocation's lines made inputs or outputs, one request for each port. */
bool board_set_directions(struct board_connection* connection, const struct invocation* invocation);

/* Watches invocation's lines as mon asks; NULL with the failure said. Stop it before the
 * connection closes. */
fx2_monitor* board_start_monitor(struct board_connection* connection,
                                 const struct invocation* invocation);
/* The next edge, as fx2_monitor_read(monitor, edge, 0): 1, 0, or -1 with the failure said. */
int board_next_edge(const struct invocation* invocation, fx2_monitor* monitor,
                    struct fx2_edge* edge);

/* What read, write, watch and the line commands do before their own requests: open the board
 * and send it the mode word, as OpenUSB does, since the ports take their directions from it
 * (unless --no-mode). False, with the failure said, if the board could not be opened or refused
 * the word. */
bool board_open_and_set_mode(struct board_connection* connection,
                             const struct invocation* invocation);

/* A command that is board_open_and_set_mode, then requests, then board_close: EXIT_DONE when
 * requests succeeded, EXIT_FAILED when they failed (having said why), or board_failure_status
 * when the board could not be opened or refused the word. */
int board_run(const struct invocation* invocation,
              bool (*requests)(struct board_connection* connection,
                               const struct invocation* invocation));

/* board_run for a command that runs until told to stop (watch, mon): SIGINT and SIGTERM are
 * taken first, handed to watch as stop, and let through again once the board is closed. The
 * failure to take them is said and is EXIT_FAILED. */
int board_run_watching(const struct invocation* invocation,
                       bool (*watch)(struct board_connection* connection,
                                     const struct invocation* invocation,
                                     const struct stop_signals* stop));

#ifdef __cplusplus
}
#endif

#endif
