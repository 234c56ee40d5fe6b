#include "usb_id/usb_id_list.h"

#include <charconv>

#include "text/hex_format.h"

namespace {

constexpr std::size_t kMaxHexDigits = 4;

std::optional<std::uint16_t> ParseHex16(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxHexDigits) {
        return std::nullopt;
    }
    std::uint16_t number = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<UsbId> ParseUsbId(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto vendor = ParseHex16(text.substr(0, colon));
    const auto product = ParseHex16(text.substr(colon + 1));
    if (!vendor || !product) {
        return std::nullopt;
    }
    return UsbId{*vendor, *product};
}

std::vector<UsbId> DefaultUsbIds() { return {UsbId{0x04b4, 0x8613}}; }

std::optional<std::vector<UsbId>> ParseUsbIdList(std::string_view text) {
    std::vector<UsbId> ids;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto id = ParseUsbId(text.substr(0, comma));
        if (!id) {
            return std::nullopt;
        }
        ids.push_back(*id);
        if (comma == std::string_view::npos) {
            return ids;
        }
        text.remove_prefix(comma + 1);
    }
}

std::string FormatUsbId(UsbId id) {
    return FormatHex(id.vendor, 4, HexLetters::Lower) + ":" +
           FormatHex(id.product, 4, HexLetters::Lower);
}

std::string FormatUsbIdList(const std::vector<UsbId>& ids) {
    std::string text;
    for (const UsbId& id : ids) {
        text += (text.empty() ? "" : ",") + FormatUsbId(id);
    }
    return text;
}
