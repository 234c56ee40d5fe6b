// fx2ctl toggle LINE [LINE...]: flips each line, by one read and one write of each port.
#include "cli/board_connection.h"
#include "cli/commands.h"

int RunToggle(const Invocation& invocation) {
    BoardConnection board;
    if (!OpenAndSetMode(board, invocation)) {
        return kExitFailed;
    }
    return board.ToggleLines(invocation.lines) ? kExitDone : kExitFailed;
}
