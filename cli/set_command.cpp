// fx2ctl set LINE=LEVEL [LINE=LEVEL...]: one read and one write of each port the lines lie on,
// so that the port's other pins keep their levels. Prints nothing.
#include "cli/board_connection.h"
#include "cli/commands.h"

int RunSet(const Invocation& invocation) {
    BoardConnection board;
    if (!OpenAndSetMode(board, invocation)) {
        return kExitFailed;
    }
    return board.SetLines(invocation.lines, invocation.levels) ? kExitDone : kExitFailed;
}
