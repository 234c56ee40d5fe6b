// The words of fx2ctl's command line, each on its own: a port, a mode word, a count. A byte to
// write is ParsePortValue's (window/port_value.h), and the mode word follows the same rule, so a
// value means the same thing in both programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// One character: A to E in either case, or 0 to 4; the board's port number.
std::optional<std::uint8_t> ParsePortArgument(std::string_view text);

// A mode word by the same rule, 0 to 0xFFFF ("0954" is decimal), that a mode setting can carry:
// bit 13 is always clear in the board's mode word.
std::optional<std::uint16_t> ParseModeWordArgument(std::string_view text);

// A whole number from 1 up, decimal digits only: --interval's milliseconds and --count's lines.
std::optional<std::uint32_t> ParsePositiveArgument(std::string_view text);
