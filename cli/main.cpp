// fx2ctl: the board from the command line.
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/fx2ctl.h"

int main(int argc, char** argv) {
    return RunFx2ctl(std::vector<std::string>(argv + 1, argv + argc),
                     std::getenv("FX2_CONTROL_BOARD"));
}
