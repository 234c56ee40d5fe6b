// Which USB devices count as a board, for the C++ code (the virtual board's --usb-id, the tests):
// the same form as the core's, usb_id.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "usb_id/usb_id.h"

struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    friend bool operator==(const UsbId&, const UsbId&) = default;
};

inline constexpr const char* kUsbIdsVariable = USB_IDS_VARIABLE;

// The chip's own IDs, which it enumerates with while it has no EEPROM.
inline std::vector<UsbId> DefaultUsbIds() {
    return {UsbId{USB_ID_DEFAULT_VENDOR, USB_ID_DEFAULT_PRODUCT}};
}

// "vid:pid", as usb_id_parse reads it.
inline std::optional<UsbId> ParseUsbId(std::string_view text) {
    usb_id id{};
    if (!usb_id_parse(text.data(), text.size(), &id)) {
        return std::nullopt;
    }
    return UsbId{id.vendor, id.product};
}

// "vid:pid[,vid:pid...]", as usb_id_parse_list reads it.
inline std::optional<std::vector<UsbId>> ParseUsbIdList(std::string_view text) {
    std::vector<usb_id> ids(usb_id_list_length(text.data(), text.size()));
    if (!usb_id_parse_list(text.data(), text.size(), ids.data())) {
        return std::nullopt;
    }
    std::vector<UsbId> parsed;
    for (const usb_id& id : ids) {
        parsed.push_back({id.vendor, id.product});
    }
    return parsed;
}

// "04b4:8613", as lsusb shows it; FormatUsbIdList gives "04b4:8613,1234:abcd". Both read back.
inline std::string FormatUsbId(UsbId id) {
    char text[USB_ID_TEXT_SIZE];
    usb_id_format({id.vendor, id.product}, text);
    return text;
}

inline std::string FormatUsbIdList(const std::vector<UsbId>& ids) {
    std::string text;
    for (const UsbId& id : ids) {
        text += (text.empty() ? "" : ",") + FormatUsbId(id);
    }
    return text;
}
