// fx2ctl mode [WORD]: sends just this mode word and shows what the board accepted.
#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/output_format.h"

int RunMode(const Invocation& invocation, LineOutput& output) {
    BoardConnection board;
    if (!board.Open(invocation.board)) {
        return kExitFailed;
    }
    const auto accepted = board.SendMode(invocation.modeWord);
    if (!accepted) {
        return kExitFailed;
    }
    return output.Write(FormatModeWord(*accepted)) ? kExitDone : kExitFailed;
}
