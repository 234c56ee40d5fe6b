// The 8 bytes that open every control transfer on the board's endpoint 0.
#pragma once

#include <array>
#include <cstdint>

struct SetupPacket {
    std::uint8_t requestType = 0;  // bmRequestType
    std::uint8_t request = 0;      // bRequest
    std::uint16_t value = 0;       // wValue
    std::uint16_t index = 0;       // wIndex
    std::uint16_t length = 0;      // wLength: the most the data stage may carry

    friend bool operator==(const SetupPacket&, const SetupPacket&) = default;

    // Bit 7 of bmRequestType: the data stage, if any, runs from the device to the host.
    bool ToHost() const { return (requestType & 0x80) != 0; }

    // As they travel: the 16-bit fields low byte first.
    static SetupPacket FromBytes(const std::array<std::uint8_t, 8>& bytes) {
        return {bytes[0], bytes[1], static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
                static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8),
                static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8)};
    }
};
