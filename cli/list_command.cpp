// fx2ctl list: every attached board, in the driver's order. No request of the board's own is
// sent; each board is opened only to read its strings.
#include <fx2control.h>

#include "cli/commands.h"
#include "cli/output_format.h"

int RunList(const Invocation& invocation, LineOutput& output) {
    fx2_board_info* boards = nullptr;
    std::size_t count = 0;
    if (fx2_list_boards(&boards, &count) != FX2_OK) {
        SayFailure("could not look for boards");
        return kExitFailed;
    }
    int status = kExitDone;
    for (std::size_t i = 0; i < count && status == kExitDone; ++i) {
        if (!output.Write(FormatListLine(boards[i], invocation.json))) {
            status = kExitFailed;
        }
    }
    fx2_free_board_list(boards);
    return status;
}
