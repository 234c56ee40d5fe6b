/* fx2ctl direction LINE=DIRECTION [LINE=DIRECTION...]: makes single lines inputs or outputs, one
 * request for each port, its other pins kept. Prints nothing. The next mode word sets whole
 * ports again: a command after it that should keep them is given --no-mode. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_direction(const struct invocation* invocation) {
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!board_open_and_set_mode(&board, invocation)) {
        status = board_failure_status(&board);
    } else if (board_set_directions(&board, invocation)) {
        status = EXIT_DONE;
    }
    board_close(&board);
    return status;
}
