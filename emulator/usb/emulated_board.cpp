#include "emulator/usb/emulated_board.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "emulator/model/board_descriptors.h"
#include "emulator/model/board_model.h"
#include "emulator/model/board_with_faults.h"
#include "emulator/usb/usb_sysfs.h"
#include "text/hex_format.h"

namespace {

constexpr unsigned kOpenMode = 0666;
constexpr unsigned kDeniedMode = 0000;

std::string ThreeDigits(unsigned number) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", number);
    return text;
}

UsbfsBoardHandler::Settings HandlerSettings(
    const EmulatedBoardOptions& options, std::function<void(unsigned)> leaveBus,
    std::function<void(const BoardDescriptors&)> reenumerate,
    std::function<void(std::optional<BoardDescriptors>)> poweredUp) {
    UsbfsBoardHandler::Settings settings;
    UsbfsBoardHandler::PowerUp board = options.makeBehaviour;
    if (!board) {
        board = [](std::uint8_t pins) { return std::make_unique<BoardModel>(pins); };
    }
    // It names itself as the firmware does; the faults, which the handler puts around it, strike
    // the string requests too, as a broken board would fail them.
    settings.powerUp = [board, strings = BoardStrings(options.product, options.serialNumber),
                        poweredUp](std::uint8_t pins) -> std::unique_ptr<BoardBehaviour> {
        auto made = std::make_unique<BoardWithStrings>(board(pins), strings);
        poweredUp(made->Descriptors());
        return made;
    };
    settings.portAPins = options.portAPins;
    settings.faults = options.faults;
    settings.keptEvents = options.keptEvents;
    settings.leaveBus = std::move(leaveBus);
    settings.reenumerate = std::move(reenumerate);
    return settings;
}

}  // namespace

EmulatedBoard::EmulatedBoard(UsbTestbed& testbed, EmulatedBoardOptions options)
    : testbed_(testbed),
      options_(options),
      sysPath_("/sys/devices/usb1/1-" + std::to_string(options.hubPort)),
      devNode_("/dev/bus/usb/001/" + ThreeDigits(options.hubPort + 1)),
      handler_(HandlerSettings(
          options, [this](unsigned plug) { LeaveBus(plug); },
          [this](const BoardDescriptors& descriptors) { ShowAnew(descriptors); },
          [this](std::optional<BoardDescriptors> descriptors) {
              const std::lock_guard lock(ownDescriptorsMutex_);
              ownDescriptors_ = std::move(descriptors);
          })) {
    // The handler must be in place before the node appears, so that no client opens a node
    // without it.
    testbed_.AttachIoctl(devNode_, handler_.IoctlBase());
    const std::lock_guard lock(plugMutex_);
    AddDevice();
}

EmulatedBoard::~EmulatedBoard() {
    {
        const std::lock_guard lock(plugMutex_);
        RemoveDevice();
    }
    testbed_.DetachIoctl(devNode_);
}

std::string EmulatedBoard::PortPath() const { return "1-" + std::to_string(options_.hubPort); }

void EmulatedBoard::AddDevice(const BoardDescriptors* descriptors) {
    std::optional<BoardDescriptors> shown;
    if (descriptors != nullptr) {
        shown = *descriptors;  // re-enumerated: what its new firmware says of itself
    } else {
        const std::lock_guard lock(ownDescriptorsMutex_);
        shown = ownDescriptors_;  // of the board's own (a blank chip's core), if any
    }
    if (!shown) {
        shown = PowerUpDescriptors(options_.vendorId, options_.productId, options_.product,
                                   options_.serialNumber);
    }
    SysfsUsbDevice device;
    device.devPath = sysPath_.substr(4);
    device.address = options_.hubPort + 1;
    device.portPath = std::to_string(options_.hubPort);
    device.descriptors = shown->device;
    device.descriptors.insert(device.descriptors.end(), shown->configuration.begin(),
                              shown->configuration.end());
    // The strings are the device's to choose: they go in as attribute files of their own, so
    // that no string adds an attribute or a path.
    handler_.Show({device.descriptors,
                   device.busNumber,
                   device.address,
                   {static_cast<std::uint8_t>(options_.hubPort)}});
    testbed_.AddUsbDevice(device, shown->manufacturer, shown->product, shown->serialNumber,
                          shown->configurationString);
    interfacePaths_.clear();
    for (const SysfsUeventFile& file : SysfsUeventFiles(device)) {
        if (file.devPath != device.devPath) {
            interfacePaths_.push_back("/sys" + file.devPath);
        }
    }
    const std::string node = testbed_.RootDir() + devNode_;
    const unsigned mode = options_.denyAccess ? kDeniedMode : kOpenMode;
    if (!handler_.InstallGate(node, mode)) {
        chmod(node.c_str(), static_cast<mode_t>(mode));
    }
    present_ = true;
}

void EmulatedBoard::RemoveDevice() {
    if (!present_) {
        return;
    }
    present_ = false;
    // umockdev does not announce the removal itself; libusb's hotplug monitor needs it. The
    // interfaces go first, as the kernel's do, and each on its own: umockdev would leave their
    // links in /sys/bus/usb/devices behind, and refuse them when the device comes back.
    for (const std::string& interface : interfacePaths_) {
        testbed_.SendUevent(interface, "remove");
        testbed_.RemoveDevice(interface);
    }
    testbed_.SendUevent(sysPath_, "remove");
    testbed_.RemoveDevice(sysPath_);
}

void EmulatedBoard::SetPortAPins(std::uint8_t pins) { handler_.SetPortAPins(pins); }

void EmulatedBoard::Unplug() {
    handler_.Unplug();
    const std::lock_guard lock(plugMutex_);
    RemoveDevice();
}

void EmulatedBoard::LeaveBus(unsigned plug) {
    const std::lock_guard lock(plugMutex_);
    if (plug == handler_.PlugCount()) {
        RemoveDevice();
    }
}

// As on the bus: the board the host knew disconnects, and a new device with the board's own
// descriptors connects.
void EmulatedBoard::ShowAnew(const BoardDescriptors& descriptors) {
    const std::lock_guard lock(plugMutex_);
    RemoveDevice();
    AddDevice(&descriptors);
    // Once more now that the node is complete: the first came before its descriptors.
    testbed_.SendUevent(sysPath_, "add");
}

void EmulatedBoard::Replug() {
    {
        const std::lock_guard lock(plugMutex_);
        if (!handler_.Unplugged()) {
            return;
        }
        RemoveDevice();  // when the board left by itself and the device is still on its way out
    }
    // Before the node appears: whoever opens it from now on belongs to the new plug. Without the
    // lock: the board's thread powers the board up meanwhile, and a job of its own before that
    // one may leave the bus (LeaveBus).
    handler_.Replug();
    const std::lock_guard lock(plugMutex_);
    AddDevice();
    // Once more now that the node is complete: the first came before its descriptors.
    testbed_.SendUevent(sysPath_, "add");
    handler_.AnnounceReplug();
}

bool EmulatedBoard::Plugged() const { return !handler_.Unplugged(); }

std::vector<SetupPacket> EmulatedBoard::Requests() const {
    std::vector<SetupPacket> requests;
    for (const BoardEvent& event : Events()) {
        if (event.kind == BoardEventKind::Request) {
            requests.push_back(event.setup);
        }
    }
    return requests;
}

std::vector<std::string> EmulatedBoard::LogLines() const {
    std::vector<std::string> lines;
    for (const BoardEvent& event : Events()) {
        lines.push_back(FormatBoardEvent(event));
    }
    return lines;
}
