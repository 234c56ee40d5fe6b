#include "emulator/usb/emulated_board.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "emulator/model/board_model.h"
#include "emulator/model/board_with_faults.h"
#include "emulator/usb/usb_descriptors.h"
#include "text/hex_format.h"

namespace {

constexpr unsigned kOpenMode = 0666;
constexpr unsigned kDeniedMode = 0000;

std::string ThreeDigits(unsigned number) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", number);
    return text;
}

// As sysfs writes USB IDs.
std::string Hex4(std::uint16_t number) { return FormatHex(number, 4, HexLetters::Lower); }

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
    const unsigned address = options_.hubPort + 1;
    std::uint16_t vendorId = options_.vendorId;
    std::uint16_t productId = options_.productId;
    std::string descriptorsHex =
        BoardDescriptorsHex(vendorId, productId, !options_.product.empty(), options_.serialNumber);
    // The firmware names its maker beside its product; a blank chip names neither.
    std::string manufacturer(options_.product.empty() ? "" : kFirmwareManufacturer);
    std::string product = options_.product;
    std::string serialNumber = options_.product.empty() ? "" : options_.serialNumber;
    std::string configuration;
    std::optional<BoardDescriptors> own;
    if (descriptors == nullptr) {
        const std::lock_guard lock(ownDescriptorsMutex_);
        own = ownDescriptors_;
        descriptors = own ? &*own : nullptr;
    }
    if (descriptors != nullptr) {
        // Descriptors of the board's own (a blank chip's core), or re-enumerated: what its new
        // firmware says of itself.
        const auto& device = descriptors->device;
        vendorId = static_cast<std::uint16_t>(device[8] | device[9] << 8);
        productId = static_cast<std::uint16_t>(device[10] | device[11] << 8);
        descriptorsHex =
            FormatHexBytes(device, "") + FormatHexBytes(descriptors->configuration, "");
        manufacturer = descriptors->manufacturer;
        product = descriptors->product;
        serialNumber = descriptors->serialNumber;
        configuration = descriptors->configurationString;
    }
    testbed_.AddDevices("P: " + sysPath_.substr(4) +
                        "\n"
                        "N: " +
                        devNode_.substr(5) +
                        "\n"
                        "E: SUBSYSTEM=usb\n"
                        "E: DEVTYPE=usb_device\n"
                        "E: DRIVER=usb\n"
                        "E: BUSNUM=001\n"
                        "E: DEVNUM=" +
                        ThreeDigits(address) +
                        "\n"
                        "E: DEVNAME=" +
                        devNode_ +
                        "\n"
                        "A: busnum=1\\n\n"
                        "A: devnum=" +
                        std::to_string(address) +
                        "\\n\n"
                        "A: speed=480\\n\n"
                        "A: bConfigurationValue=1\\n\n"
                        "A: idVendor=" +
                        Hex4(vendorId) +
                        "\\n\n"
                        "A: idProduct=" +
                        Hex4(productId) + "\\n\n" + "H: descriptors=" + descriptorsHex + "\n");
    // The strings the kernel reads at enumeration and shows in sysfs (UTF-8, a newline after),
    // where udev rules match them; a board without a string has no such attribute. They are the
    // device's to choose, so they never go into the description above.
    for (const auto& [name, text] :
         {std::pair{"manufacturer", manufacturer}, std::pair{"product", product},
          std::pair{"serial", serialNumber}, std::pair{"configuration", configuration}}) {
        if (!text.empty()) {
            testbed_.SetAttribute(sysPath_, name, text + "\n");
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
    // umockdev does not announce the removal itself; libusb's hotplug monitor needs it.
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
    const std::lock_guard lock(plugMutex_);
    if (!handler_.Unplugged()) {
        return;
    }
    RemoveDevice();  // when the board left by itself and the device is still on its way out
    // Before the node appears: whoever opens it from now on belongs to the new plug.
    handler_.Replug();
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
