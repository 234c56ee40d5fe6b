#include "emulator/usb/usb_descriptors.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "emulator/model/board_descriptors.h"

namespace {

constexpr std::uint16_t kLinuxFoundation = 0x1d6b;
constexpr std::uint16_t kUsb2RootHub = 0x0002;
constexpr std::uint8_t kHubClass = 9;
constexpr std::uint8_t kSingleTransactionTranslator = 1;
// The kernel's string indexes for a root hub.
constexpr std::uint8_t kSerialNumberIndex = 1;
constexpr std::uint8_t kProductIndex = 2;
constexpr std::uint8_t kManufacturerIndex = 3;

std::uint8_t Bcd(unsigned number) {
    return static_cast<std::uint8_t>((number / 10 % 10) << 4 | number % 10);
}

// The kernel shows its version as the root hub's release: 6.1 is 0x0601.
std::uint16_t KernelRelease(const std::string& release) {
    unsigned major = 0;
    unsigned minor = 0;
    const char* end = release.data() + release.size();
    const auto [afterMajor, majorError] = std::from_chars(release.data(), end, major);
    if (majorError == std::errc() && afterMajor != end && *afterMajor == '.') {
        std::from_chars(afterMajor + 1, end, minor);
    }
    return static_cast<std::uint16_t>(Bcd(major) << 8 | Bcd(minor));
}

}  // namespace

BoardDescriptors RootHubDescriptors() {
    utsname system{};
    const std::string release = uname(&system) == 0 ? system.release : "";
    BoardDescriptors hub;
    hub.device = DeviceDescriptor(kHubClass, kLinuxFoundation, kUsb2RootHub, KernelRelease(release),
                                  kManufacturerIndex, kProductIndex, kSerialNumberIndex);
    hub.device[6] = kSingleTransactionTranslator;
    hub.configuration = {
        9, 2, 25,   0, 1, 1, 0,  0xE0, 0,  // one interface, self-powered, remote wake-up
        9, 4, 0,    0, 1, 9, 0,  0,    0,  // the hub interface
        7, 5, 0x81, 3, 4, 0, 12,           // its status-change endpoint, every 256 ms
    };
    hub.manufacturer = "Linux " + release + " umockdev";
    hub.product = "Emulated host controller";
    hub.serialNumber = "umockdev";
    return hub;
}
