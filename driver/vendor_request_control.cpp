#include "driver/vendor_request_control.h"

namespace {

std::uint16_t LittleEndian16(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(low | high << 8);
}

}  // namespace

ControlSetup DecodeVendorRequestRecord(
    std::span<const std::uint8_t, kVendorRequestRecordSize> record) {
    ControlSetup setup;
    setup.requestType =
        static_cast<std::uint8_t>((record[0] & 1) << 7 | (record[1] & 3) << 5 | (record[2] & 0x1f));
    setup.request = record[4];
    setup.value = LittleEndian16(record[6], record[7]);
    setup.index = LittleEndian16(record[8], record[9]);
    return setup;
}
