#include "virtual_board/program_start.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "process/child_process.h"

namespace {

constexpr const char* kPreloadLibrary = "libumockdev-preload.so.0";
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

// The launcher itself is linked with the umockdev preload library; the program it starts gets
// it through the environment, beside UMOCKDEV_DIR, which the testbed has set already.
void PrepareChildEnvironment() {
    const char* preload = std::getenv("LD_PRELOAD");
    std::string value = kPreloadLibrary;
    if (preload != nullptr && *preload != '\0') {
        if (std::string(preload).find("libumockdev-preload") != std::string::npos) {
            value = preload;
        } else {
            value += std::string(":") + preload;
        }
    }
    setenv("LD_PRELOAD", value.c_str(), 1);
    // A program built with AddressSanitizer refuses to start when it is not loaded first.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
}

}  // namespace

pid_t StartProgram(const LauncherOptions& options) {
    PrepareChildEnvironment();
    ChildLaunch child;
    child.command = options.command;
    if (child.command.empty()) {
        child.command.push_back(DefaultProgram());
    }
    // Lines typed into the terminal are commands for the board, not input for the program.
    child.standardInput = -1;
    child.dropFileAccessOverride = options.denyPermission;
    child.timerSlackNs = kProgramTimerSlackNs;
    child.cannotRunPrefix = "fx2-virtual-board: cannot run " + child.command.front() + ": ";
    return SpawnChild(child);
}
