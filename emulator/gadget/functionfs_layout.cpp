#include "emulator/gadget/functionfs_layout.h"

#include <linux/usb/functionfs.h>

#include <cstddef>

namespace {

constexpr std::uint8_t kInterfaceDescriptor = 4;
constexpr std::size_t kConfigurationLength = 9;
constexpr std::size_t kNumEndpoints = 4;
constexpr std::size_t kInterfaceString = 8;

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The configuration's interface descriptors, without endpoints and strings.
std::vector<std::vector<std::uint8_t>> Interfaces(const std::vector<std::uint8_t>& configuration) {
    std::vector<std::vector<std::uint8_t>> interfaces;
    std::size_t at = kConfigurationLength;
    while (at + 2 <= configuration.size() && configuration[at] >= 2 &&
           at + configuration[at] <= configuration.size()) {
        const std::uint8_t length = configuration[at];
        if (configuration[at + 1] == kInterfaceDescriptor && length >= 9) {
            const auto start = configuration.begin() + static_cast<std::ptrdiff_t>(at);
            std::vector<std::uint8_t> interface(start, start + length);
            interface[kNumEndpoints] = 0;
            interface[kInterfaceString] = 0;
            interfaces.push_back(std::move(interface));
        }
        at += length;
    }
    return interfaces;
}

}  // namespace

std::vector<std::uint8_t> FunctionfsDescriptors(const BoardDescriptors& descriptors) {
    const auto interfaces = Interfaces(descriptors.configuration);
    std::vector<std::uint8_t> bytes(20, 0);
    // The same at full and high speed: without endpoints nothing differs.
    for (int speed = 0; speed < 2; ++speed) {
        for (const auto& interface : interfaces) {
            bytes.insert(bytes.end(), interface.begin(), interface.end());
        }
    }
    PutLe32(bytes, 0, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    PutLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    PutLe32(bytes, 8,
            FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP |
                FUNCTIONFS_CONFIG0_SETUP);
    PutLe32(bytes, 12, static_cast<std::uint32_t>(interfaces.size()));
    PutLe32(bytes, 16, static_cast<std::uint32_t>(interfaces.size()));
    return bytes;
}

std::vector<std::uint8_t> FunctionfsStrings() {
    std::vector<std::uint8_t> bytes(16, 0);
    PutLe32(bytes, 0, FUNCTIONFS_STRINGS_MAGIC);
    PutLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    return bytes;  // no strings, no languages
}
