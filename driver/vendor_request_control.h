// The driver's vendor-request control, as its callers hand it over: a control code and a 10-byte
// record, read here by byte offsets (little-endian) since the driver has its own interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Device type 0x22, function 0x816, direct input, any access.
inline constexpr std::uint32_t kVendorRequestControlCode = 0x00222059;
inline constexpr std::size_t kVendorRequestRecordSize = 10;

// What goes out as the setup packet, less wLength (the caller's output size).
struct ControlSetup {
    std::uint8_t requestType = 0;  // direction bit 7, type bits 6-5, recipient bits 4-0
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
};

// Offsets: 0 direction, 1 request type, 2 recipient, 4 request, 6-7 value, 8-9 index. Bytes 3 and
// 5 carry nothing. Inline, as it runs for every request: called across files, the setup came
// back through memory in a way that stalled the processor for longer than everything else of
// ours on the request's path.
inline ControlSetup DecodeVendorRequestRecord(
    std::span<const std::uint8_t, kVendorRequestRecordSize> record) {
    ControlSetup setup;
    setup.requestType =
        static_cast<std::uint8_t>((record[0] & 1) << 7 | (record[1] & 3) << 5 | (record[2] & 0x1f));
    setup.request = record[4];
    setup.value = static_cast<std::uint16_t>(record[6] | record[7] << 8);
    setup.index = static_cast<std::uint16_t>(record[8] | record[9] << 8);
    return setup;
}
