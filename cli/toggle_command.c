/* fx2ctl toggle LINE [LINE...]: flips each line, by one read and one write of each port. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_toggle(const struct invocation* invocation) {
    return board_run(invocation, board_toggle_lines);
}
