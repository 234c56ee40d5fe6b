/* fx2ctl direction LINE=DIRECTION [LINE=DIRECTION...]: makes single lines inputs or outputs, one
 * request for each port, its other pins kept. Prints nothing. The next mode word sets whole
 * ports again: a command after it that should keep them is given --no-mode. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_direction(const struct invocation* invocation) {
    return board_run(invocation, board_set_directions);
}
