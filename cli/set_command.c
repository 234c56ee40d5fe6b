/* fx2ctl set LINE=LEVEL [LINE=LEVEL...]: one read and one write of each port the lines lie on,
 * so that the port's other pins keep their levels. Prints nothing. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_set(const struct invocation* invocation) {
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!board_open_and_set_mode(&board, invocation)) {
        status = board_failure_status(&board);
    } else if (board_set_lines(&board, invocation)) {
        status = EXIT_DONE;
    }
    board_close(&board);
    return status;
}
