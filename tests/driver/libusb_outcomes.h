// Makes libusb give the outcomes the emulated board cannot produce (an I/O error, an overflow, a
// device whose descriptor cannot be read, a failed start, a board another driver holds), for the
// driver tests linked with libusb_outcomes.cpp. Its definitions of the libusb functions below come
// before libusb's own in such a binary: unarmed they pass every call on to libusb; armed they
// return the error instead.
#pragma once

#include <cstdint>
#include <optional>

struct LibusbOutcomes {
    std::optional<int> controlTransfer;  // every libusb_control_transfer returns it
    std::optional<int> init;             // every libusb_init returns it
    std::optional<int> deviceList;       // every libusb_get_device_list returns it
    std::optional<int> open;             // every libusb_open returns it
    // libusb_get_device_descriptor returns descriptorError for the devices at this address.
    std::optional<std::uint8_t> unreadableAddress;
    int descriptorError = 0;
};

// What the functions do now; tests arm it and disarm it again.
LibusbOutcomes& ArmedLibusbOutcomes();

// Arms outcomes while it lives.
class ArmedLibusb {
public:
    explicit ArmedLibusb(const LibusbOutcomes& outcomes) { ArmedLibusbOutcomes() = outcomes; }
    ~ArmedLibusb() { ArmedLibusbOutcomes() = {}; }
    ArmedLibusb(const ArmedLibusb&) = delete;
    ArmedLibusb& operator=(const ArmedLibusb&) = delete;
};
