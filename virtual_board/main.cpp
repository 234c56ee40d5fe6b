// fx2-virtual-board: runs a program with an emulated board attached at the USB device-file level.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/chip/firmware_board.h"
#include "emulator/chip/ucsim_process.h"
#include "emulator/model/board_event.h"
#include "emulator/usb/emulated_board.h"
#include "emulator/usb/usb_testbed.h"
#include "process/child_process.h"
#include "virtual_board/launcher_options.h"
#include "virtual_board/session.h"
#include "virtual_board/usage.h"

namespace {

constexpr const char* kPreloadLibrary = "libumockdev-preload.so.0";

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

void PrintEvent(const BoardEvent& event) {
    std::printf("%s\n", FormatBoardEvent(event).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed =
        ParseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "fx2-virtual-board: %s\nTry fx2-virtual-board --help.\n",
                     parsed.error.c_str());
        return 2;
    }
    const LauncherOptions& options = parsed.options;
    if (options.help) {
        std::fputs(kLauncherUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("fx2-virtual-board " FX2_CONTROL_VERSION);
        return 0;
    }
    std::vector<std::string> command = options.command;
    if (command.empty()) {
        command.push_back(DefaultProgram());
    }

    // umockdev starts threads of its own; they must not take the signals the session waits for.
    BlockSessionSignals();
    // The simulator is started before the testbed, so that it never sees umockdev's environment.
    std::unique_ptr<BoardBehaviour> firmware;
    if (!options.firmware.empty() && !options.noBoard) {
        auto board = std::make_unique<FirmwareBoard>(options.firmware, FindUcsimIdleWaitLibrary(),
                                                     options.portA);
        if (!board->Ready()) {
            std::fprintf(stderr,
                         "fx2-virtual-board: the firmware image %s did not start in s51 "
                         "(is it an Intel HEX image, and is sdcc-ucsim installed?)\n",
                         options.firmware.c_str());
            return 1;
        }
        firmware = std::move(board);
    }
    UsbTestbed testbed;
    std::optional<EmulatedBoard> board;
    if (!options.noBoard) {
        EmulatedBoardOptions boardOptions;
        boardOptions.vendorId = options.vendorId;
        boardOptions.productId = options.productId;
        boardOptions.portAPins = options.portA;
        boardOptions.faults = options.faults;
        boardOptions.denyAccess = options.denyPermission;
        if (firmware) {
            boardOptions.makeBehaviour = [&firmware](std::uint8_t) { return std::move(firmware); };
        }
        board.emplace(testbed, boardOptions);
        board->SetObserver(PrintEvent);
    }

    PrepareChildEnvironment();
    ChildSpec child;
    child.command = command;
    // Lines typed into the terminal are commands for the board, not input for the program.
    child.standardInput = -1;
    child.dropFileAccessOverride = options.denyPermission;
    child.cannotRunPrefix = "fx2-virtual-board: cannot run " + command.front() + ": ";
    const pid_t pid = SpawnChild(child);
    if (pid < 0) {
        std::perror("fx2-virtual-board: fork");
        return 1;
    }
    return RunSession(pid, board ? &*board : nullptr);
}
