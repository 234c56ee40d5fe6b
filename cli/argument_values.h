// The words of fx2ctl's command line, each on its own: a port, a byte, a mode word, a count, a
// level, a period. A byte and a mode word follow the window's value rule (the library's
// fx2_parse_value), so a value means the same thing in both programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One character: A to E in either case, or 0 to 4; the board's port number.
std::optional<std::uint8_t> ParsePortArgument(const std::string& text);

// 0 to 255: "10" is ten, "FF" 255, "0x1F" and "$1F" 31.
std::optional<std::uint8_t> ParseByteArgument(const std::string& text);

// A mode word by the same rule, 0 to 0xFFFF ("0954" is decimal), that a mode setting can carry:
// bit 13 is always clear in the board's mode word.
std::optional<std::uint16_t> ParseModeWordArgument(const std::string& text);

// A whole number from 1 up, decimal digits only: watch's --interval milliseconds, --count's lines
// or edges.
std::optional<std::uint32_t> ParsePositiveArgument(const std::string& text);

// A line's level: 1, on, high, true, active or 0, off, low, false, inactive (either case).
std::optional<unsigned> ParseLevelArgument(const std::string& text);

// A period in nanoseconds: a whole number of milliseconds ("10"), or with its unit: "500us",
// "10ms", "2s". 0 is a period too.
std::optional<std::uint64_t> ParsePeriodArgument(const std::string& text);
