// What fx2ctl prints: one line per board, port, change or set of lines, as text or as one JSON
// object.
#pragma once

#include <fx2control.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

// "0x5A", "0x12A5": 0x and at least two upper-case digits.
std::string FormatPortValue(std::uint32_t value);
// "0x0954", "0x001F".
std::string FormatModeWord(std::uint16_t word);
// 'A' for port 0 up to 'E'.
char PortLetter(std::uint8_t port);

// Local time with milliseconds: "2026-12-15T10:11:12.345".
std::string FormatLocalTime(std::chrono::system_clock::time_point time);

// A JSON string with its quotes: quotes, backslashes and control characters escaped, other
// bytes (UTF-8) as they are.
std::string JsonString(std::string_view text);

// "0  1-1.4  04b4:8613  fx2-control board", the product "-" when the board has none and "?" when
// it could not be read (ForTheTerminal shows the rest); as JSON
// {"index":0,"path":"1-1.4","id":"04b4:8613","product":...} with
// "" and null for those two.
std::string FormatListLine(const fx2_board_info& board, bool json);
// "0x5A"; {"port":"A","value":90}.
std::string FormatReadLine(std::uint8_t port, std::uint32_t value, bool json);
// get's line: "A3=1 relay1=0", with numeric "1 0", as JSON {"A3":1,"relay1":0}; names as the
// person wrote them.
std::string FormatGetLine(const std::vector<NamedLine>& lines, const std::vector<unsigned>& levels,
                          bool numeric, bool json);
// "2026-12-15T10:11:12.345 0x5A"; {"time":"2026-12-15T10:11:12.345","port":"A","value":90}.
std::string FormatWatchLine(std::string_view time, std::uint8_t port, std::uint32_t value,
                            bool json);
