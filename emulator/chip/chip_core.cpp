#include "emulator/chip/chip_core.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kToDevice = 0x00;
constexpr std::uint8_t kToInterface = 0x01;
constexpr std::uint8_t kFromDevice = 0x80;
constexpr std::uint8_t kFromInterface = 0x81;
constexpr std::uint8_t kFromEndpoint = 0x82;
constexpr std::uint8_t kGetStatus = 0;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kGetConfiguration = 8;
constexpr std::uint8_t kSetConfiguration = 9;
constexpr std::uint8_t kSetInterface = 11;
constexpr std::uint8_t kDeviceDescriptor = 1;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kConfigurationValue = 1;
constexpr std::uint8_t kAlternateSettings = 3;

constexpr std::uint8_t kDevice[] = {
    18,   kDeviceDescriptor,
    0x00, 0x02,  // USB 2.0
    0xFF, 0xFF,
    0xFF, 64,  // vendor-specific; endpoint 0 takes 64 bytes
    0xB4, 0x04,
    0x13, 0x86,  // 04b4:8613
    0x00, 0x00,  // release 0.00: a real chip shows its silicon's revision here
    0,    0,
    0,    1,  // no strings at all; one configuration
};

// One interface, vendor-specific, with three alternate settings: none with endpoints but
// endpoint 0, one with a pair of bulk endpoints, one with a pair of interrupt endpoints. The
// emulated board serves endpoint 0 alone; the others are there for a host to read of.
constexpr std::uint8_t kConfiguration[] = {
    9,
    kConfigurationDescriptor,
    64,
    0,  // the whole configuration
    1,
    kConfigurationValue,
    0,
    0x80,
    50,  // no string; bus-powered, 100 mA
    // alternate setting 0
    9,
    4,
    0,
    0,
    0,
    0xFF,
    0xFF,
    0xFF,
    0,
    // alternate setting 1: EP2 OUT and EP6 IN, bulk, 512 bytes
    9,
    4,
    0,
    1,
    2,
    0xFF,
    0xFF,
    0xFF,
    0,
    7,
    5,
    0x02,
    0x02,
    0x00,
    0x02,
    0,
    7,
    5,
    0x86,
    0x02,
    0x00,
    0x02,
    0,
    // alternate setting 2: EP1 OUT and EP1 IN, interrupt, 64 bytes, every microframe
    9,
    4,
    0,
    2,
    2,
    0xFF,
    0xFF,
    0xFF,
    0,
    7,
    5,
    0x01,
    0x03,
    64,
    0,
    1,
    7,
    5,
    0x81,
    0x03,
    64,
    0,
    1,
};
static_assert(sizeof kConfiguration == 64, "wTotalLength counts every byte");

BoardAnswer Reply(std::vector<std::uint8_t> bytes) {
    BoardAnswer answer;
    answer.outcome = RequestOutcome::Replied;
    answer.data = std::move(bytes);
    return answer;
}

}  // namespace

ChipCore::ChipCore(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t release) {
    const std::uint16_t fields[] = {vendorId, productId, release};
    for (std::size_t i = 0; i < 3; ++i) {
        shown_.device[8 + 2 * i] = static_cast<std::uint8_t>(fields[i] & 0xFF);
        shown_.device[9 + 2 * i] = static_cast<std::uint8_t>(fields[i] >> 8);
    }
}

BoardDescriptors ChipCore::Shown() const { return shown_; }

// As much of the descriptor as the host asked for.
BoardAnswer ChipCore::Descriptor(const SetupPacket& setup) const {
    const BoardDescriptors& descriptors = shown_;
    std::vector<std::uint8_t> bytes;
    if (setup.value == kDeviceDescriptor << 8) {
        bytes = descriptors.device;
    } else if (setup.value == kConfigurationDescriptor << 8) {
        bytes = descriptors.configuration;
    } else {
        return BoardAnswer::Stall();
    }
    bytes.resize(std::min<std::size_t>(bytes.size(), setup.length));
    return Reply(std::move(bytes));
}

BoardDescriptors ChipCore::Descriptors() {
    BoardDescriptors descriptors;
    descriptors.device.assign(std::begin(kDevice), std::end(kDevice));
    descriptors.configuration.assign(std::begin(kConfiguration), std::end(kConfiguration));
    return descriptors;
}

BoardAnswer ChipCore::Answer(const SetupPacket& setup) {
    const bool toEndpointZero = (setup.index & 0x7F) == 0;
    switch (setup.requestType << 8 | setup.request) {
        case kFromDevice << 8 | kGetDescriptor:
            return Descriptor(setup);
        case kFromDevice << 8 | kGetStatus:
        case kFromInterface << 8 | kGetStatus:
        case kFromEndpoint << 8 | kGetStatus:
            // Bus-powered, no remote wake-up, nothing halted.
            return setup.index == 0 || (setup.requestType == kFromEndpoint && toEndpointZero)
                       ? Reply({0, 0})
                       : BoardAnswer::Stall();
        case kFromDevice << 8 | kGetConfiguration:
            return Reply({configuration_});
        case kToDevice << 8 | kSetConfiguration:
            if (setup.value > kConfigurationValue) {
                return BoardAnswer::Stall();
            }
            configuration_ = static_cast<std::uint8_t>(setup.value);
            return Reply({});
        case kToInterface << 8 | kSetInterface:
            return configuration_ != 0 && setup.index == 0 && setup.value < kAlternateSettings
                       ? Reply({})
                       : BoardAnswer::Stall();
        default:
            return BoardAnswer::Stall();
    }
}
