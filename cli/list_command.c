/* fx2ctl list: every attached board, in the library's order. No request of the board's own is
 * sent; each board is opened only to read its strings. */
#include <fx2control.h>
#include <stdio.h>

#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

int run_list(const struct invocation* invocation) {
    struct fx2_board_info* boards = NULL;
    size_t count = 0;
    const int code = fx2_list_boards(&boards, &count);
    if (code != FX2_OK) {
        say_call_failure("could not look for boards", code);
        /* The list of USB IDs is the one thing list takes: from the environment. */
        return code == FX2_ERROR_INVALID_ARGUMENT ? EXIT_USAGE : EXIT_FAILED;
    }
    int status = EXIT_DONE;
    struct text_buffer line = {0};
    for (size_t i = 0; i < count && status == EXIT_DONE; ++i) {
        text_clear(&line);
        format_list_line(&line, &boards[i], invocation->json);
        if (!write_line(stdout, text_of(&line))) {
            status = EXIT_FAILED;
        }
    }
    text_free(&line);
    fx2_free_board_list(boards);
    return status;
}
