// The launcher's --gadget job behind the launcher's own command line, for the tests in a real
// kernel, until fx2-virtual-board takes --gadget itself.
#include <cstdio>
#include <string>
#include <vector>

#include "virtual_board/gadget_job.h"

int main(int argc, char** argv) {
    const ParsedOptions parsed =
        ParseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gadget_board_job: %s\n", parsed.error.c_str());
        return 2;
    }
    return RunGadgetJob(parsed.options);
}
