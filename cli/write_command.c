/* fx2ctl write PORT VALUE [PORT VALUE...]: each byte in the order given, up to the first that
 * fails. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_write(const struct invocation* invocation) {
    struct board_connection board;
    if (!board_open_and_set_mode(&board, invocation)) {
        board_close(&board);
        return board_failure_status(&board);
    }
    int status = EXIT_DONE;
    for (size_t i = 0; i < invocation->write_count && status == EXIT_DONE; ++i) {
        if (!board_write(&board, invocation->writes[i].port, invocation->writes[i].value)) {
            status = EXIT_FAILED;
        }
    }
    board_close(&board);
    return status;
}
