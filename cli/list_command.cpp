// fx2ctl list: every attached board, in the driver's order. No request of the board's own is
// sent; each board is opened only to read its product string.
#include "cli/commands.h"
#include "cli/output_format.h"
#include "driver/board_list.h"

int RunList(const Invocation& invocation, LineOutput& output) {
    const auto boards = ListEzusbBoards();
    if (!boards) {
        SayFailure("could not look for boards");
        return kExitFailed;
    }
    for (const ListedBoard& board : *boards) {
        if (!output.Write(FormatListLine(board, invocation.json))) {
            return kExitFailed;
        }
    }
    return kExitDone;
}
