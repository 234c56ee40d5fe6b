/* fx2ctl mode [WORD]: sends just this mode word and, once the board has taken it, prints it. */
#include <stdio.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

int run_mode(const struct invocation* invocation) {
    struct board_connection board;
    if (!board_open(&board, invocation)) {
        return board_failure_status(&board);
    }
    int status = EXIT_FAILED;
    if (board_send_mode(&board, invocation->mode_word)) {
        struct text_buffer line = {0};
        format_mode_word(&line, invocation->mode_word);
        status = write_line(stdout, text_of(&line)) ? EXIT_DONE : EXIT_FAILED;
        text_free(&line);
    }
    board_close(&board);
    return status;
}
