/* fx2ctl read PORT [PORT...]: one line per port, in the order given. */
#include <stdio.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

int run_read(const struct invocation* invocation) {
    struct board_connection board;
    if (!board_open_and_set_mode(&board, invocation)) {
        board_close(&board);
        return board_failure_status(&board);
    }
    int status = EXIT_DONE;
    struct text_buffer line = {0};
    for (size_t i = 0; i < invocation->port_count && status == EXIT_DONE; ++i) {
        const uint8_t port = invocation->ports[i];
        uint32_t value = 0;
        text_clear(&line);
        if (!board_read(&board, port, &value)) {
            status = EXIT_FAILED;
            break;
        }
        format_read_line(&line, port, value, invocation->json);
        if (!write_line(stdout, text_of(&line))) {
            status = EXIT_FAILED;
        }
    }
    text_free(&line);
    board_close(&board);
    return status;
}
