/* fx2ctl toggle LINE [LINE...]: flips each line, by one read and one write of each port. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_toggle(const struct invocation* invocation) {
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!board_open_and_set_mode(&board, invocation)) {
        status = board_failure_status(&board);
    } else if (board_toggle_lines(&board, invocation)) {
        status = EXIT_DONE;
    }
    board_close(&board);
    return status;
}
