// fx2ctl write PORT VALUE [PORT VALUE...]: each byte in the order given, up to the first that
// fails.
#include "cli/board_connection.h"
#include "cli/commands.h"

int RunWrite(const Invocation& invocation) {
    BoardConnection board;
    if (!OpenAndSetMode(board, invocation)) {
        return kExitFailed;
    }
    for (const PortWrite& write : invocation.writes) {
        if (!board.Write(write.port, write.value)) {
            return kExitFailed;
        }
    }
    return kExitDone;
}
