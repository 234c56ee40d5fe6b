/* fx2ctl get LINE [LINE...]: each line's level, from one read of each port, on one line. */
#include <stdio.h>
#include <stdlib.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

int run_get(const struct invocation* invocation) {
    unsigned* levels = calloc(invocation->line_count, sizeof *levels);
    if (levels == NULL) {
        say_failure("out of memory");
        return EXIT_FAILED;
    }
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!board_open_and_set_mode(&board, invocation)) {
        status = board_failure_status(&board);
    } else if (board_get_lines(&board, invocation, levels)) {
        struct text_buffer line = {0};
        format_get_line(&line, invocation->lines, levels, invocation->line_count,
                        invocation->numeric, invocation->json);
        status = write_line(stdout, text_of(&line)) ? EXIT_DONE : EXIT_FAILED;
        text_free(&line);
    }
    board_close(&board);
    free(levels);
    return status;
}
