#include "emulator/usb/usb_descriptors.h"

#include <vector>

#include "emulator/model/board_descriptors.h"
#include "emulator/model/board_strings.h"
#include "text/hex_format.h"

std::string BoardDescriptorsHex(std::uint16_t vendorId, std::uint16_t productId, bool namesItself,
                                std::string_view serialNumber) {
    const BoardDescriptors descriptors =
        PowerUpDescriptors(vendorId, productId, namesItself ? kFirmwareProduct : "", serialNumber);
    std::vector<std::uint8_t> bytes = descriptors.device;
    bytes.insert(bytes.end(), descriptors.configuration.begin(), descriptors.configuration.end());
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
