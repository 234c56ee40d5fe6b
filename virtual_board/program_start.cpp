#include "virtual_board/program_start.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "emulator/usb/preloaded_environment.h"
#include "process/child_process.h"

namespace {

// Each emulated ioctl ends in a short sleep; with the default timer slack of 50 us the program
// would wait longer there than the request takes.
constexpr unsigned long kProgramTimerSlackNs = 1;

// fx2-control installed beside the launcher; else whichever PATH finds.
std::string DefaultProgram() {
    std::error_code error;
    const auto beside =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "fx2-control";
    if (!error && access(beside.c_str(), X_OK) == 0) {
        return beside.string();
    }
    return "fx2-control";
}

}  // namespace

pid_t StartProgram(const LauncherOptions& options) {
    ChildLaunch child;
    child.command = options.command;
    if (child.command.empty()) {
        child.command.push_back(DefaultProgram());
    }
    // The launcher itself is linked with the preload library; the program gets it through its
    // environment, beside the testbed's UMOCKDEV_DIR.
    child.environment = EnvironmentWithUmockdevPreload();
    // Lines typed into the terminal are commands for the board, not input for the program.
    child.standardInput = -1;
    child.dropFileAccessOverride = options.denyPermission;
    child.timerSlackNs = kProgramTimerSlackNs;
    child.cannotRunPrefix = "fx2-virtual-board: cannot run " + child.command.front() + ": ";
    return SpawnChild(child);
}
