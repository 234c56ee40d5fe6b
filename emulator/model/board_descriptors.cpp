#include "emulator/model/board_descriptors.h"

#include <string>

#include "emulator/model/board_strings.h"

namespace {

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

std::vector<std::uint8_t> DeviceDescriptor(std::uint8_t deviceClass, std::uint16_t vendorId,
                                           std::uint16_t productId, std::uint16_t release,
                                           std::uint8_t manufacturerString,
                                           std::uint8_t productString,
                                           std::uint8_t serialNumberString) {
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
            serialNumberString,
            1};
}

BoardDescriptors PowerUpDescriptors(std::uint16_t vendorId, std::uint16_t productId,
                                    std::string_view product, std::string_view serialNumber) {
    const bool namesItself = !product.empty();
    const bool numbered = namesItself && !serialNumber.empty();
    BoardDescriptors descriptors;
    descriptors.device =
        namesItself ? DeviceDescriptor(0xFF, vendorId, productId, 0x0001, kManufacturerStringIndex,
                                       kProductStringIndex, numbered ? kSerialNumberStringIndex : 0)
                    : DeviceDescriptor(0xFF, vendorId, productId, 0x0001);
    descriptors.configuration = {
        9, 2, 18, 0, 1, 1,    0,    0x80, 50,  // one interface, bus-powered, 100 mA
        9, 4, 0,  0, 0, 0xFF, 0xFF, 0xFF, 0,   // vendor-specific, no endpoints of its own
    };
    if (namesItself) {
        descriptors.manufacturer = std::string(kFirmwareManufacturer);
        descriptors.product = std::string(product);
    }
    if (numbered) {
        descriptors.serialNumber = std::string(serialNumber);
    }
    return descriptors;
}
