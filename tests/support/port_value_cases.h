// The texts a port value may be given as and the byte each stands for, by the window's value
// rule: one table for every program that reads a port value (the rule's own tests, the window's
// transfer, fx2ctl's write), so that a value means the same thing everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct PortValueCase {
    std::string_view text;
    std::optional<std::uint8_t> value;  // empty: not a byte
};

inline constexpr PortValueCase kPortValueCases[] = {
    {"0", 0},
    {"10", 10},  // decimal first: ten, not sixteen
    {"99", 99},
    {"100", 100},
    {"255", 255},
    {"0100", 100},
    {"FF", 255},
    {"ff", 255},
    {"1e", 30},
    {"1F", 31},
    {"00FF", 255},
    {"0x1F", 31},
    {"0X1F", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"$FF", 255},
    {"0xFF", 255},
    {"256", {}},  // read again as 0x256, which is 598
    {"300", {}},
    {"FFF", {}},
    {"0x100", {}},
    {"0x1F ", {}},  // the retry adds a second prefix
    {"", {}},
    {"  ", {}},
    {"x", {}},
    {"0x", {}},
    {"G", {}},
    {"-1", {}},  // decimal -1 is no byte, and 0x-1 is no number
    {"-0", 0},
    {"+FF", {}},
    {"-0x10", 16},
    {" 12", 12},
    {"12 ", 18},  // only the retry trims
    {" 12 ", 18},
    {"\t12", 18},
    {"12\t", 18},
    {"\x01"
     "1F\x7F",
     {}},
    {"\xEF\xBC\x91\xEF\xBC\x92", {}},
    {"12\xEF", {}},
};
