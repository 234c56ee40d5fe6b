// fx2ctl read PORT [PORT...]: one line per port, in the order given.
#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/output_format.h"

int RunRead(const Invocation& invocation, LineOutput& output) {
    BoardConnection board;
    if (!OpenAndSetMode(board, invocation)) {
        return kExitFailed;
    }
    for (const std::uint8_t port : invocation.ports) {
        const auto value = board.Read(port);
        if (!value || !output.Write(FormatReadLine(port, *value, invocation.json))) {
            return kExitFailed;
        }
    }
    return kExitDone;
}
