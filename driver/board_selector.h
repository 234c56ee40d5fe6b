// Which attached board a person means when several are plugged in: the N-th with matching IDs
// (the order "Ezusb-N" counts them in), or the one in a given USB socket, named by its bus and
// port path as the kernel names it ("1-1.4": bus 1, port 1 of the root hub, port 4 of the hub
// there). A path stays the same when the board is re-plugged into the same socket; an index can
// change whenever another board comes or goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Chooses the board that "Ezusb-0" stands for when a program's own option does not.
inline constexpr const char* kBoardSelectorVariable = "FX2_CONTROL_BOARD";

// What a selector looks like, for every message that asks for one.
inline constexpr const char* kBoardSelectorForm =
    "a board's index, such as 0, or its bus and port path, such as 1-1.4";

// Where a device is plugged in: its bus, then the port numbers from the root hub down.
struct UsbPortPath {
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;
    friend bool operator==(const UsbPortPath&, const UsbPortPath&) = default;
};

// "1-1.4".
std::string FormatUsbPortPath(const UsbPortPath& path);

struct BoardSelector {
    std::variant<unsigned, UsbPortPath> choice;
    friend bool operator==(const BoardSelector&, const BoardSelector&) = default;
};

// The two forms a person writes: an index, decimal digits only ("0", "12"); or a path, the bus
// and then one to seven ports, each a decimal number from 1 to 255, the bus followed by "-" and
// the ports separated by "." ("1-1.4"). Nothing else, not even spaces. Returns nothing for any
// other text.
std::optional<BoardSelector> ParseBoardSelector(std::string_view text);
