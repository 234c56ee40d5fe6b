// fx2ctl get LINE [LINE...]: each line's level, from one read of each port, on one line.
#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/output_format.h"

int RunGet(const Invocation& invocation, LineOutput& output) {
    BoardConnection board;
    if (!OpenAndSetMode(board, invocation)) {
        return kExitFailed;
    }
    const auto levels = board.GetLines(invocation.lines);
    if (!levels) {
        return kExitFailed;
    }
    return output.Write(
               FormatGetLine(invocation.lines, *levels, invocation.numeric, invocation.json))
               ? kExitDone
               : kExitFailed;
}
