#include "virtual_board/gadget_job.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "emulator/chip/blank_chip.h"
#include "emulator/chip/firmware_board.h"
#include "emulator/chip/firmware_image.h"
#include "emulator/chip/ucsim_process.h"
#include "emulator/gadget/gadget_board.h"
#include "emulator/gadget/gadgetfs_mount.h"
#include "emulator/gadget/kernel_modules.h"
#include "emulator/model/board_descriptors.h"
#include "emulator/model/board_model.h"
#include "emulator/model/board_strings.h"
#include "process/child_process.h"
#include "virtual_board/request_log.h"
#include "virtual_board/session.h"

namespace {

constexpr std::size_t kLogQueueLines = 2048;

int Fail(const std::string& why) {
    std::fprintf(stderr, "fx2-virtual-board: --gadget: %s\n", why.c_str());
    return 1;
}

// What --gadget cannot do: a testbed's tricks, and more than the one device gadgetfs serves.
std::string Unsupported(const LauncherOptions& options) {
    if (options.boards > 1) {
        return "one board only (gadgetfs serves one device)";
    }
    if (options.noBoard) {
        return "not with --no-board (run the program without the launcher)";
    }
    if (options.denyPermission) {
        return "not with --deny-permission (udev's rules decide who may open the board)";
    }
    return {};
}

}  // namespace

int RunGadgetJob(const LauncherOptions& options) {
    if (const std::string why = Unsupported(options); !why.empty()) {
        std::fprintf(stderr, "fx2-virtual-board: --gadget: %s\nTry fx2-virtual-board --help.\n",
                     why.c_str());
        return 2;
    }
    if (geteuid() != 0) {
        return Fail("needs root: it loads kernel modules and mounts gadgetfs");
    }
    BlockSessionSignals();
    const int signalFd = OpenSessionSignals();
    if (signalFd < 0) {
        return Fail(std::string("cannot watch for signals: ") + strerrordesc_np(errno));
    }
    // Loaded only when missing, and removed again at the end (the destructors, in reverse).
    KernelModules modules;
    if (const std::string error = modules.Load({"dummy_hcd", "gadgetfs"}); !error.empty()) {
        return Fail(error);
    }
    GadgetfsMount gadgetfs;
    if (const std::string error = gadgetfs.Mount(); !error.empty()) {
        return Fail(error);
    }
    const std::string controller = gadgetfs.ControllerFile();
    if (controller.empty()) {
        return Fail("gadgetfs shows no USB device controller");
    }

    GadgetBoard::PowerUp powerUp = [](std::uint8_t pins) -> std::unique_ptr<BoardBehaviour> {
        return std::make_unique<BoardModel>(pins);
    };
    std::string product(kFirmwareProduct);
    const std::string idleWaitLibrary = FindUcsimIdleWaitLibrary();
    if (!options.firmware.empty()) {
        FirmwareImageOrError read = ReadFirmwareImage(options.firmware);
        if (const auto* error = std::get_if<std::string>(&read)) {
            return Fail("the firmware image " + options.firmware + ": " + *error);
        }
        auto image = std::make_shared<FirmwareImage>(std::get<FirmwareImage>(std::move(read)));
        if (!FirmwareBoard(*image, idleWaitLibrary, options.portA).Ready()) {
            return Fail("the firmware image " + options.firmware + " did not start in s51");
        }
        powerUp = [image, idleWaitLibrary](std::uint8_t pins) -> std::unique_ptr<BoardBehaviour> {
            return std::make_unique<FirmwareBoard>(*image, idleWaitLibrary, pins);
        };
    } else if (options.blank) {
        powerUp = [idleWaitLibrary](std::uint8_t pins) -> std::unique_ptr<BoardBehaviour> {
            return std::make_unique<BlankChip>(idleWaitLibrary, pins);
        };
        product.clear();  // a blank chip names itself with nothing
    }

    RequestLog log(STDOUT_FILENO, kLogQueueLines);
    if (!log.Usable()) {
        return Fail(std::string("cannot set up the request log: ") + strerrordesc_np(errno));
    }
    GadgetBoard::Settings settings;
    settings.controllerFile = controller;
    settings.powerUp = [powerUp, strings = BoardStrings(product)](std::uint8_t pins) {
        return std::make_unique<BoardWithStrings>(powerUp(pins), strings);
    };
    settings.descriptors = PowerUpDescriptors(options.vendorId, options.productId, product);
    settings.portAPins = options.portA;
    settings.faults = options.faults;
    settings.observer = [&log](const BoardEvent& event) { log.Push(FormatBoardEvent(event)); };
    GadgetBoard board(settings);
    if (const std::string error = board.Start(); !error.empty()) {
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
    const std::vector<GadgetBoard*> boards = {&board};
    const int status = RunSession({pid, signalFd, boards, &log});
    close(signalFd);
    return status;
}
