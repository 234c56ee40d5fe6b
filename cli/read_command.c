/* fx2ctl read PORT [PORT...]: one line per port, in the order given. */
#include <stdio.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

static bool ReadPorts(struct board_connection* board, const struct invocation* invocation) {
    bool done = true;
    struct text_buffer line = {0};
    for (size_t i = 0; i < invocation->port_count && done; ++i) {
        const uint8_t port = invocation->ports[i];
        uint32_t value = 0;
        text_clear(&line);
        if (!board_read(board, port, &value)) {
            done = false;
            break;
        }
        format_read_line(&line, port, value, invocation->json);
        done = write_line(stdout, text_of(&line));
    }
    text_free(&line);
    return done;
}

int run_read(const struct invocation* invocation) { return board_run(invocation, ReadPorts); }
