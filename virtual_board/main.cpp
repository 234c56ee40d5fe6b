// fx2-virtual-board: runs a program with emulated boards attached at the USB device-file level.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "emulator/chip/blank_chip.h"
#include "emulator/chip/firmware_board.h"
#include "emulator/chip/firmware_image.h"
#include "emulator/chip/ucsim_process.h"
#include "emulator/model/board_event.h"
#include "emulator/usb/emulated_board.h"
#include "emulator/usb/usb_testbed.h"
#include "process/child_process.h"
#include "virtual_board/launcher_options.h"
#include "virtual_board/leftover_guard.h"
#include "virtual_board/request_log.h"
#include "virtual_board/session.h"
#include "virtual_board/usage.h"

namespace {

constexpr const char* kPreloadLibrary = "libumockdev-preload.so.0";
// Lines of the request log that may wait for standard output: a few seconds of a busy program.
constexpr std::size_t kLogQueueLines = 2048;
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

// The firmware board for one emulated board: the one started and checked before the testbed
// came, then a fresh one (a new simulated chip from reset) at each re-plug.
std::function<std::unique_ptr<BoardBehaviour>(std::uint8_t)> FirmwarePowerUp(
    std::unique_ptr<FirmwareBoard> first, const FirmwareImage& image,
    const std::string& idleWaitLibrary) {
    auto waiting = std::make_shared<std::unique_ptr<FirmwareBoard>>(std::move(first));
    return [waiting, image, idleWaitLibrary](std::uint8_t pins) -> std::unique_ptr<BoardBehaviour> {
        if (*waiting) {
            return std::move(*waiting);
        }
        return std::make_unique<FirmwareBoard>(image, idleWaitLibrary, pins);
    };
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
    const int signalFd = OpenSessionSignals();
    if (signalFd < 0) {
        std::fprintf(stderr, "fx2-virtual-board: cannot watch for signals: %s\n",
                     strerrordesc_np(errno));
        return 1;
    }
    // Forked while the launcher has no thread yet; from here on, a launcher killed outright
    // leaves nothing behind.
    LeftoverGuard guard;
    const unsigned boardCount = options.noBoard ? 0 : options.boards;
    // The simulators are started before the testbed, so that none sees umockdev's environment.
    const std::string idleWaitLibrary = FindUcsimIdleWaitLibrary();
    std::vector<std::unique_ptr<FirmwareBoard>> firmware;
    FirmwareImage image;
    if (!options.firmware.empty() && boardCount > 0) {
        // The file is checked before anything runs it: s51 gets the checked image through its
        // console, never the path.
        FirmwareImageOrError read = ReadFirmwareImage(options.firmware);
        if (const auto* error = std::get_if<std::string>(&read)) {
            std::fprintf(stderr, "fx2-virtual-board: the firmware image %s: %s\n",
                         options.firmware.c_str(), error->c_str());
            return 1;
        }
        image = std::get<FirmwareImage>(std::move(read));
        for (unsigned i = 0; i < boardCount; ++i) {
            auto chip = std::make_unique<FirmwareBoard>(image, idleWaitLibrary, options.portA);
            if (!chip->Ready()) {
                std::fprintf(stderr,
                             "fx2-virtual-board: the firmware image %s did not start in s51 "
                             "(is sdcc-ucsim installed?)\n",
                             options.firmware.c_str());
                return 1;
            }
            firmware.push_back(std::move(chip));
        }
    }
    RequestLog log(STDOUT_FILENO, kLogQueueLines);
    if (!log.Usable()) {
        std::fprintf(stderr, "fx2-virtual-board: cannot set up the request log: %s\n",
                     strerrordesc_np(errno));
        return 1;
    }
    UsbTestbed testbed;
    guard.RemoveAfterwards(testbed.RootDir());
    PrepareChildEnvironment();
    std::list<EmulatedBoard> boards;
    std::vector<EmulatedBoard*> numbered;
    for (unsigned number = 1; number <= boardCount; ++number) {
        EmulatedBoardOptions boardOptions;
        boardOptions.vendorId = options.vendorId;
        boardOptions.productId = options.productId;
        boardOptions.portAPins = options.portA;
        boardOptions.faults = options.faults;
        boardOptions.denyAccess = options.denyPermission;
        boardOptions.hubPort = number;
        boardOptions.keptEvents = 0;  // the log is written out, never read back
        if (!firmware.empty()) {
            boardOptions.makeBehaviour =
                FirmwarePowerUp(std::move(firmware[number - 1]), image, idleWaitLibrary);
        } else if (options.blank) {
            // Blank at every power-up: a loaded firmware lives in RAM. Its simulator starts only
            // when a loader lets the CPU run, and strips umockdev's environment then.
            boardOptions.makeBehaviour = [idleWaitLibrary](std::uint8_t pins) {
                return std::make_unique<BlankChip>(idleWaitLibrary, pins);
            };
            boardOptions.product.clear();  // a blank chip names itself with nothing
        }
        EmulatedBoard& board = boards.emplace_back(testbed, boardOptions);
        // One board's lines keep their plain form; with several, each says whose it is.
        const std::string prefix = boardCount > 1 ? "board " + std::to_string(number) + ": " : "";
        board.SetObserver([&log, prefix](const BoardEvent& event) {
            log.Push(prefix + FormatBoardEvent(event));
        });
        numbered.push_back(&board);
    }
    if (boardCount > 1) {
        std::string where;
        for (std::size_t i = 0; i < numbered.size(); ++i) {
            where += (i == 0 ? "board " : ", board ") + std::to_string(i + 1) + " at " +
                     numbered[i]->PortPath();
        }
        std::fprintf(stderr, "fx2-virtual-board: %s\n", where.c_str());
    }

    ChildLaunch child;
    child.command = command;
    // Lines typed into the terminal are commands for the board, not input for the program.
    child.standardInput = -1;
    child.dropFileAccessOverride = options.denyPermission;
    child.timerSlackNs = kProgramTimerSlackNs;
    child.cannotRunPrefix = "fx2-virtual-board: cannot run " + command.front() + ": ";
    const pid_t pid = SpawnChild(child);
    if (pid < 0) {
        std::perror("fx2-virtual-board: fork");
        return 1;
    }
    guard.EndAfterwards(pid);
    const int status = RunSession({pid, signalFd, numbered, &log});
    close(signalFd);
    return status;
}
