/*
 * Reads the descriptors in the order their contents allow: the device descriptor and the
 * configuration's 9-byte header first, then the whole configuration at the length its header
 * gives, then the strings whose indexes those two hold. A failed descriptor read ends the
 * enumeration with nothing, while a failed string read only leaves that string empty.
 */
#include "emulator/chip/enumeration.h"

#include "emulator/model/string_descriptor.h"

namespace {

constexpr std::uint8_t kGetDescriptor = 6;
// The request's value carries the descriptor type in the high byte and the index in the low one,
// so string 2 is asked for as 0x0302.
constexpr std::uint16_t kDeviceDescriptor = 0x0100;
constexpr std::uint16_t kConfigurationDescriptor = 0x0200;
constexpr std::uint16_t kStringDescriptor = 0x0300;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::size_t kManufacturerIndex = 14;  // in the device descriptor
constexpr std::size_t kProductIndex = 15;
constexpr std::size_t kSerialNumberIndex = 16;
constexpr std::size_t kConfigurationStringIndex = 6;  // in the configuration descriptor

// A GET_DESCRIPTOR request's data stage, or nothing if the firmware did not answer it.
std::optional<std::vector<std::uint8_t>> Descriptor(SimulatedChip& chip, std::uint16_t value,
                                                    std::uint16_t index, std::uint16_t length) {
    const auto reply = chip.Setup({0x80, kGetDescriptor, value, index, length});
    if (!reply || !reply->answered || reply->stalled || !reply->protocolError.empty()) {
        return std::nullopt;
    }
    return reply->data;
}

// A string as the kernel reads it at enumeration: empty when the index is 0 or the firmware
// gives none.
std::string StringText(SimulatedChip& chip, std::uint8_t index) {
    const auto descriptor =
        index == 0 ? std::nullopt : Descriptor(chip, kStringDescriptor | index, kUsEnglish, 255);
    return descriptor ? StringDescriptorText(*descriptor) : std::string();
}

}  // namespace

std::optional<BoardDescriptors> EnumerateFirmware(SimulatedChip& chip) {
    BoardDescriptors descriptors;
    const auto device = Descriptor(chip, kDeviceDescriptor, 0, 18);
    const auto header = Descriptor(chip, kConfigurationDescriptor, 0, 9);
    // The exact sizes keep the fixed offsets read below, up to 16 in the device descriptor and 3
    // in the header, within the data.
    if (!device || device->size() != 18 || !header || header->size() != 9) {
        return std::nullopt;
    }
    // The total length is little-endian in bytes 2 and 3: 0x20, 0x00 asks for 32 bytes.
    const auto configuration =
        Descriptor(chip, kConfigurationDescriptor, 0,
                   static_cast<std::uint16_t>((*header)[2] | (*header)[3] << 8));
    if (!configuration) {
        return std::nullopt;
    }
    descriptors.device = *device;
    descriptors.configuration = *configuration;
    descriptors.manufacturer = StringText(chip, (*device)[kManufacturerIndex]);
    descriptors.product = StringText(chip, (*device)[kProductIndex]);
    descriptors.serialNumber = StringText(chip, (*device)[kSerialNumberIndex]);
    descriptors.configurationString = StringText(chip, (*configuration)[kConfigurationStringIndex]);
    return descriptors;
}
