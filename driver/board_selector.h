// Which attached board a person means, in the window's own terms: the core's selector
// (core/board_selector.h), an index, a bus and port path such as "1-1.4", or a serial number
// such as "serial:RIG1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/board_selector.h"

// What a selector looks like, for every message that asks for one.
inline constexpr const char* kBoardSelectorForm = CORE_SELECTOR_FORM;

// Where a device is plugged in: its bus, then the port numbers from the root hub down.
struct UsbPortPath {
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;
    friend bool operator==(const UsbPortPath&, const UsbPortPath&) = default;
};

// A board's serial-number string, whole, as the board gives it (UTF-8).
struct BoardSerial {
    std::string text;
    friend bool operator==(const BoardSerial&, const BoardSerial&) = default;
};

struct BoardSelector {
    std::variant<unsigned, UsbPortPath, BoardSerial> choice;
    friend bool operator==(const BoardSelector&, const BoardSelector&) = default;
};

// The three forms a person writes, as the core reads them; nothing for any other text.
std::optional<BoardSelector> ParseBoardSelector(std::string_view text);

// "1-1.4".
std::string FormatUsbPortPath(const UsbPortPath& path);

// The same choice in the core's terms.
core_selector CoreSelectorOf(const BoardSelector& selector);
