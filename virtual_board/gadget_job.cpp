#include "virtual_board/gadget_job.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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
#include "virtual_board/request_log.h"
#include "virtual_board/session.h"

namespace {

constexpr std::size_t kLogQueueLines = 2048;

int Fail(const std::string& why) {
    std::fprintf(stderr, "fx2-virtual-board: --gadget: %s\n", why.c_str());
    return 1;
}

}  // namespace

int RunGadgetJob(const LauncherOptions& options) {
    if (geteuid() != 0) {
        return Fail(options.blank
                        ? "needs root: it loads kernel modules and makes a gadget in configfs"
                        : "needs root: it loads kernel modules and mounts gadgetfs");
    }
    BlockSessionSignals();
    const int signalFd = OpenSessionSignals();
    if (signalFd < 0) {
        return Fail(std::string("cannot watch for signals: ") + strerrordesc_np(errno));
    }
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

    RequestLog log(STDOUT_FILENO, kLogQueueLines);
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
    settings.observer = [&log](const BoardEvent& event) { log.Push(FormatBoardEvent(event)); };
    GadgetBoard gadget(settings);
    if (const std::string error = gadget.Start(); !error.empty()) {
        return Fail(error);
    }
    std::fprintf(stderr, "fx2-virtual-board: the board is on the system's USB bus (%s)\n",
                 controller.substr(controller.rfind('/') + 1).c_str());

    pid_t pid = -1;
    if (!options.command.empty()) {
        ChildLaunch child;
        child.command = options.command;
        child.cannotRunPrefix = "fx2-virtual-board: cannot run " + options.command.front() + ": ";
        pid = SpawnChild(child);
        if (pid < 0) {
            return Fail(std::string("fork: ") + strerrordesc_np(errno));
        }
    }
    const std::vector<GadgetBoard*> boards = {&gadget};
    const int status = RunSession({pid, signalFd, boards, &log, &behaviours.Cycles()});
    close(signalFd);
    return status;
}
