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

// The one form of a USB ID, wherever a person writes one (FX2_CONTROL_USB_IDS, the virtual board's
// --usb-id): "vid:pid", each number one to four hexadecimal digits of either case, no prefix,
// nothing else. Returns nothing when the text does not follow that form.
std::optional<UsbId> ParseUsbId(std::string_view text);
// "vid:pid[,vid:pid...]": IDs as above, separated by commas, no spaces, no empty items.
std::optional<std::vector<UsbId>> ParseUsbIdList(std::string_view text);

// "04b4:8613", as lsusb shows it; FormatUsbIdList gives "04b4:8613,1234:abcd". Both read back.
std::string FormatUsbId(UsbId id);
std::string FormatUsbIdList(const std::vector<UsbId>& ids);
