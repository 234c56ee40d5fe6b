#include "emulator/usb/usb_descriptors.h"

#include <vector>

#include "emulator/usb/board_strings.h"
#include "text/hex_format.h"

namespace {

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

std::vector<std::uint8_t> DeviceDescriptor(std::uint8_t deviceClass, std::uint16_t vendorId,
                                           std::uint16_t productId, std::uint16_t release,
                                           std::uint8_t manufacturerString = 0,
                                           std::uint8_t productString = 0) {
    return {18,
            1,
            0x00,
            0x02,
            deviceClass,
            0,
            0,
            64,
            Low(vendorId),
            High(vendorId),
            Low(productId),
            High(productId),
            Low(release),
            High(release),
            manufacturerString,
            productString,
            0,
            1};
}

}  // namespace

std::string BoardDescriptorsHex(std::uint16_t vendorId, std::uint16_t productId, bool namesItself) {
    std::vector<std::uint8_t> bytes =
        namesItself ? DeviceDescriptor(0xFF, vendorId, productId, 0x0001, kManufacturerStringIndex,
                                       kProductStringIndex)
                    : DeviceDescriptor(0xFF, vendorId, productId, 0x0001);
    const std::vector<std::uint8_t> configuration = {
        9, 2, 18, 0, 1, 1,    0,    0x80, 50,  // one interface, bus-powered, 100 mA
        9, 4, 0,  0, 0, 0xFF, 0xFF, 0xFF, 0,   // vendor-specific, no endpoints of its own
    };
    bytes.insert(bytes.end(), configuration.begin(), configuration.end());
    return FormatHexBytes(bytes, "");
}

std::string RootHubDescriptorsHex() {
    std::vector<std::uint8_t> bytes = DeviceDescriptor(9, 0x1d6b, 0x0002, 0x0606);
    const std::vector<std::uint8_t> configuration = {
        9, 2, 25,   0, 1, 1, 0,  0xE0, 0,  // one interface, self-powered, remote wake-up
        9, 4, 0,    0, 1, 9, 0,  0,    0,  // the hub interface
        7, 5, 0x81, 3, 4, 0, 12,           // its status-change endpoint
    };
    bytes.insert(bytes.end(), configuration.begin(), configuration.end());
    return FormatHexBytes(bytes, "");
}
