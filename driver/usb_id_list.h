// Which USB devices the driver takes for a board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    friend bool operator==(const UsbId&, const UsbId&) = default;
};

// Replaces the driver's list of IDs when set: "vid:pid[,vid:pid...]" in hexadecimal.
inline constexpr const char* kUsbIdsVariable = "FX2_CONTROL_USB_IDS";

// The chip's own IDs, which it enumerates with while it has no EEPROM.
std::vector<UsbId> DefaultUsbIds();

// "vid:pid[,vid:pid...]", each number one to four hexadecimal digits, nothing else (no spaces, no
// empty items). Returns nothing when the text does not follow that form.
std::optional<std::vector<UsbId>> ParseUsbIdList(std::string_view text);

// The list as "04b4:8613,1234:abcd", for messages.
std::string FormatUsbIdList(const std::vector<UsbId>& ids);
