// fx2ctl mode [WORD]: sends just this mode word and, once the board has taken it, prints it.
#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/output_format.h"

int RunMode(const Invocation& invocation, LineOutput& output) {
    BoardConnection board;
    if (!board.Open(invocation.board)) {
        return kExitFailed;
    }
    const auto sent = board.SendMode(invocation.modeWord);
    if (!sent) {
        return kExitFailed;
    }
    return output.Write(FormatModeWord(*sent)) ? kExitDone : kExitFailed;
}
