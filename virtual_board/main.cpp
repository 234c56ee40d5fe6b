// fx2-virtual-board: runs a program with emulated boards attached at the USB device-file level,
// or (--gadget) puts the board on the system's own USB stack.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "emulator/usb/emulated_board.h"
#include "emulator/usb/usb_testbed.h"
#include "virtual_board/attached_boards.h"
#include "virtual_board/board_behaviours.h"
#include "virtual_board/gadget_job.h"
#include "virtual_board/launcher_options.h"
#include "virtual_board/leftover_guard.h"
#include "virtual_board/log_output.h"
#include "virtual_board/program_start.h"
#include "virtual_board/request_log.h"
#include "virtual_board/session.h"

namespace {

// Lines of the request log that may wait for standard output: a few seconds of a busy program.
constexpr std::size_t kLogQueueLines = 2048;

// The exit status for a command line that asks for no run: help, the version, or a mistake.
std::optional<int> AnswerWithoutRunning(const ParsedOptions& parsed) {
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "fx2-virtual-board: %s\nTry 'fx2-virtual-board --help'.\n",
                     parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(LauncherHelp().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::puts("fx2-virtual-board " FX2_CONTROL_VERSION);
        return 0;
    }
    return std::nullopt;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "fx2-virtual-board: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed =
        ParseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto status = AnswerWithoutRunning(parsed)) {
        return *status;
    }
    const LauncherOptions& options = parsed.options;
    if (options.gadget) {
        return RunGadgetJob(options);
    }
    if (const std::string why = UsbTestbed::WhyNoTestbed(); !why.empty()) {
        return Fail("cannot make the testbed's folder: " + why);
    }
    const LogOutput logOutput(options);
    if (logOutput.Fd() < 0) {
        return Fail(logOutput.Error());
    }

    // umockdev starts threads of its own; they must not take the signals the session waits for.
    BlockSessionSignals();
    const int signalFd = OpenSessionSignals();
    if (signalFd < 0) {
        return Fail(std::string("cannot watch for signals: ") + strerrordesc_np(errno));
    }
    // Forked while the launcher has no thread yet; from here on, a launcher killed outright
    // leaves nothing behind.
    LeftoverGuard guard;
    // Before the testbed, so that no simulator sees umockdev's environment.
    BoardBehaviours behaviours;
    if (const std::string error = behaviours.Prepare(options); !error.empty()) {
        return Fail(error);
    }
    RequestLog log(logOutput.Fd(), kLogQueueLines);
    if (!log.Usable()) {
        return Fail(std::string("cannot set up the request log: ") + strerrordesc_np(errno));
    }
    UsbTestbed testbed(std::max(1U, options.AttachedBoards()));
    guard.RemoveAfterwards(testbed.RootDir());
    std::list<EmulatedBoard> boards = AttachBoards(testbed, options, behaviours, log);
    const std::vector<EmulatedBoard*> numbered = Numbered(boards);
    SayWhereBoardsSit(numbered);

    const pid_t pid = StartProgram(options);
    if (pid < 0) {
        std::perror("fx2-virtual-board: fork");
        return 1;
    }
    guard.EndAfterwards(pid);
    const int status = RunSession({pid, signalFd, numbered, &log, &behaviours.Cycles()});
    close(signalFd);
    return status;
}
