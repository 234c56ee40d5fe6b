/* fx2ctl write PORT VALUE [PORT VALUE...]: each byte in the order given, up to the first that
 * fails. */
#include "cli/board_connection.h"
#include "cli/commands.h"

static bool WritePorts(struct board_connection* board, const struct invocation* invocation) {
    for (size_t i = 0; i < invocation->write_count; ++i) {
        if (!board_write(board, invocation->writes[i].port, invocation->writes[i].value)) {
            return false;
        }
    }
    return true;
}

int run_write(const struct invocation* invocation) { return board_run(invocation, WritePorts); }
