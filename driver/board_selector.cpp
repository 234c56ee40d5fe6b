#include "driver/board_selector.h"

#include <charconv>
#include <limits>

namespace {

// USB allows five hubs between the root hub and a device; libusb reports up to seven ports.
constexpr std::size_t kMaxPortDepth = 7;
// The indexes a program can ask for; far more boards than any bus holds.
constexpr unsigned kMaxIndex = std::numeric_limits<std::int32_t>::max();

// A whole text of decimal digits, no sign, no spaces, up to most.
std::optional<unsigned> Decimal(std::string_view digits, unsigned most) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number > most) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint8_t> PathNumber(std::string_view digits) {
    const auto number = Decimal(digits, 255);
    if (!number || *number == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*number);
}

std::optional<UsbPortPath> ParsePortPath(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    UsbPortPath path;
    const auto bus = PathNumber(text.substr(0, dash));
    if (!bus) {
        return std::nullopt;
    }
    path.bus = *bus;
    std::string_view ports = text.substr(dash + 1);
    while (true) {
        const std::size_t dot = ports.find('.');
        const auto port = PathNumber(ports.substr(0, dot));
        if (!port || path.ports.size() == kMaxPortDepth) {
            return std::nullopt;
        }
        path.ports.push_back(*port);
        if (dot == std::string_view::npos) {
            return path;
        }
        ports.remove_prefix(dot + 1);
    }
}

}  // namespace

std::string FormatUsbPortPath(const UsbPortPath& path) {
    std::string text = std::to_string(path.bus) + "-";
    for (std::size_t i = 0; i < path.ports.size(); ++i) {
        text += (i == 0 ? "" : ".") + std::to_string(path.ports[i]);
    }
    return text;
}

std::optional<BoardSelector> ParseBoardSelector(std::string_view text) {
    if (const auto index = Decimal(text, kMaxIndex)) {
        return BoardSelector{*index};
    }
    if (auto path = ParsePortPath(text)) {
        return BoardSelector{std::move(*path)};
    }
    return std::nullopt;
}
