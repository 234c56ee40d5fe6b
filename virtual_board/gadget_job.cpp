#include "virtual_board/gadget_job.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "emulator/chip/chip_core.h"
#include "emulator/gadget/functionfs_gadget.h"
#include "emulator/gadget/gadget_board.h"
#include "emulator/gadget/gadgetfs_mount.h"
#include "emulator/gadget/kernel_modules.h"
#include "emulator/model/board_descriptors.h"
#include "emulator/model/board_model.h"
#include "emulator/model/board_strings.h"
#include "process/child_process.h"
#include "virtual_board/board_behaviours.h"
#include "virtual_board/command_user.h"
#include "virtual_board/leftover_guard.h"
#include "virtual_board/log_output.h"
#include "virtual_board/request_log.h"
#include "virtual_board/session.h"

namespace {

constexpr std::size_t kLogQueueLines = 2048;

// How long COMMAND waits for the host to enumerate the board: seconds of a guest under TCG, and
// of a host whose string requests to a board with a fault time out (5 s each).
constexpr int kHostPatienceMs = 30'000;

int Fail(const std::string& why) {
    std::fprintf(stderr, "fx2-virtual-board: --gadget: %s\n", why.c_str());
    return 1;
}

void Notify(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(eventFd, &one, sizeof one);
}

// Waits until the host has configured the board, or the board has left the bus (there is then
// nothing to wait for), writing the log out meanwhile. A signal that comes first ends the wait:
// its number, so that the launcher ends as COMMAND would have.
std::optional<int> WaitForTheHost(int hostHasIt, int signalFd, RequestLog& log) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostPatienceMs);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        pollfd waits[] = {{hostHasIt, POLLIN, 0}, {signalFd, POLLIN, 0}, log.Wait()};
        const int ready = poll(waits, 3, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            std::fprintf(stderr,
                         "fx2-virtual-board: the host has not configured the board within %d s; "
                         "COMMAND starts all the same\n",
                         kHostPatienceMs / 1000);
            return std::nullopt;
        }
        if (waits[2].revents != 0) {
            log.OnReady();
        }
        if (waits[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == sizeof info) {
                return static_cast<int>(info.ssi_signo);
            }
        }
        if (waits[0].revents != 0) {
            return std::nullopt;
        }
    }
}

}  // namespace

int RunGadgetJob(const LauncherOptions& options) {
    if (geteuid() != 0) {
        return Fail(options.blank
                        ? "needs root: it loads kernel modules and makes a gadget in configfs"
                        : "needs root: it loads kernel modules and mounts gadgetfs");
    }
    const CommandUser user = WhoRunsTheCommand(options.user);
    if (!user.error.empty()) {
        return Fail(user.error);
    }
    const LogOutput logOutput(options);
    if (logOutput.Fd() < 0) {
        return Fail(logOutput.Error());
    }
    BlockSessionSignals();
    const int signalFd = OpenSessionSignals();
    if (signalFd < 0) {
        return Fail(std::string("cannot watch for signals: ") + strerrordesc_np(errno));
    }
    const int hostHasIt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (hostHasIt < 0) {
        return Fail(std::string("cannot make an event file: ") + strerrordesc_np(errno));
    }
    // Forked while the launcher has no thread yet: a launcher killed outright leaves no COMMAND
    // running (as the user it runs as, or as root) behind.
    LeftoverGuard guard;
    // Loaded only when missing, and removed again at the end (the destructors, in reverse).
    // A blank chip goes through FunctionFS: a loader writes its RAM in control writes of up to
    // 1 KB, and gadgetfs takes 256 bytes at most. The other boards take no such writes.
    KernelModules modules;
    const std::vector<std::string> needed =
        options.blank ? std::vector<std::string>{"dummy_hcd", "libcomposite", "usb_f_fs"}
                      : std::vector<std::string>{"dummy_hcd", "gadgetfs"};
    if (const std::string error = modules.Load(needed); !error.empty()) {
        return Fail(error);
    }
    GadgetfsMount gadgetfs;
    FunctionfsGadget functionfs;
    std::string controller;
    if (options.blank) {
        if (const std::string error = functionfs.Create(); !error.empty()) {
            return Fail(error);
        }
        controller = functionfs.Controller();
    } else {
        if (const std::string error = gadgetfs.Mount(); !error.empty()) {
            return Fail(error);
        }
        controller = gadgetfs.ControllerFile();
        if (controller.empty()) {
            return Fail("gadgetfs shows no USB device controller");
        }
        // gadgetfs takes the first free controller, and the board must not go out on a real one.
        if (!IsDummyHcdControllerFile(controller)) {
            return Fail("gadgetfs would put the board on the device controller " +
                        controller.substr(controller.rfind('/') + 1) +
                        ", not dummy_hcd's: a real port (unload that controller's driver first)");
        }
    }

    // The same boards as in the testbed: the model, the firmware in a simulated chip, a blank
    // chip; the testbed's options carry them.
    BoardBehaviours behaviours;
    if (const std::string error = behaviours.Prepare(options); !error.empty()) {
        return Fail(error);
    }
    EmulatedBoardOptions board;
    behaviours.Apply(1, board);
    GadgetBoard::PowerUp powerUp = board.makeBehaviour;
    if (!powerUp) {
        powerUp = [](std::uint8_t pins) { return std::make_unique<BoardModel>(pins); };
    }

    RequestLog log(logOutput.Fd(), kLogQueueLines);
    if (!log.Usable()) {
        return Fail(std::string("cannot set up the request log: ") + strerrordesc_np(errno));
    }
    GadgetBoard::Settings settings;
    settings.controllerFile = controller;
    settings.functionfs = options.blank ? &functionfs : nullptr;
    settings.powerUp = [powerUp, strings = BoardStrings(board.product)](std::uint8_t pins) {
        return std::make_unique<BoardWithStrings>(powerUp(pins), strings);
    };
    // gadgetfs (or the composite layer) answers the descriptor requests itself: a blank chip's are
    // its core's own tables, as the testbed shows them; the others the firmware's.
    settings.descriptors =
        options.blank ? ChipCore::Descriptors()
                      : PowerUpDescriptors(options.vendorId, options.productId, board.product);
    settings.portAPins = options.portA;
    settings.faults = options.faults;
    settings.observer = [&log, hostHasIt](const BoardEvent& event) {
        log.Push(FormatBoardEvent(event));
        if (event.kind == BoardEventKind::Unplugged) {
            Notify(hostHasIt);  // gone before the host had it: nothing to wait for
        }
    };
    settings.configured = [hostHasIt] { Notify(hostHasIt); };
    GadgetBoard gadget(settings);
    if (const std::string error = gadget.Start(); !error.empty()) {
        return Fail(error);
    }
    std::fprintf(stderr, "fx2-virtual-board: the board is on the system's USB bus (%s)\n",
                 controller.substr(controller.rfind('/') + 1).c_str());

    pid_t pid = -1;
    if (!options.command.empty()) {
        // As without --gadget, COMMAND finds the board there: once the host has enumerated it.
        if (const std::optional<int> signal = WaitForTheHost(hostHasIt, signalFd, log)) {
            log.Finish(std::chrono::milliseconds(0));
            return 128 + *signal;
        }
        ChildLaunch child;
        child.command = options.command;
        child.environment = user.environment;
        child.runAs = user.identity;
        child.cannotRunPrefix = "fx2-virtual-board: cannot run " + options.command.front() + ": ";
        pid = SpawnChild(child);
        if (pid < 0) {
            return Fail(std::string("fork: ") + strerrordesc_np(errno));
        }
        guard.EndAfterwards(pid);
    }
    const std::vector<GadgetBoard*> boards = {&gadget};
    const int status = RunSession({pid, signalFd, boards, &log, &behaviours.Cycles()});
    close(signalFd);
    close(hostHasIt);
    return status;
}
