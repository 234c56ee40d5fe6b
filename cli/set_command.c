/* fx2ctl set LINE=LEVEL [LINE=LEVEL...]: one read and one write of each port the lines lie on,
 * so that the port's other pins keep their levels. Prints nothing. */
#include "cli/board_connection.h"
#include "cli/commands.h"

int run_set(const struct invocation* invocation) { return board_run(invocation, board_set_lines); }
