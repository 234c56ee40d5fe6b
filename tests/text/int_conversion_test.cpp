// The integer conversion, case by case against the grammar it accepts.
#include "text/int_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A default no row converts to, so a row that expects it cannot pass by accident.
constexpr std::int32_t kDefault = 7777;

struct ConversionCase {
    std::string_view text;
    std::optional<std::int32_t> value;  // empty: the default comes back
};

const ConversionCase kCases[] = {
    // decimal
    {"0", 0},
    {"10", 10},
    {"255", 255},
    {"007", 7},  // a leading zero does not make it octal
    {"010", 10},
    {"+5", 5},
    {"-5", -5},
    {"-0", 0},
    {"+0", 0},
    {"2147483647", kMax},
    {"2147483648", {}},
    {"-2147483648", kMin},
    {"-2147483649", {}},
    {"+2147483648", {}},
    {"4294967295", {}},
    {"4294967296", {}},                         // would wrap to 0 in 32 bits
    {"18446744073709551617", {}},               // would wrap to 1 in 64 bits
    {"0000000000000000000002147483647", kMax},  // leading zeros do not count as overflow
    {"-000000000000000000002147483648", kMin},
    // hexadecimal, every prefix and both cases of digits
    {"$FF", 255},
    {"xff", 255},
    {"XfF", 255},
    {"0x1F", 31},
    {"0X1f", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"$0", 0},
    {"0x01234567", 0x01234567},
    {"$89abcdef", -0x76543211},
    {"0x7FFFFFFF", kMax},
    {"0x80000000", kMin},
    {"0xFFFFFFFF", -1},
    {"$FFFFFFFE", -2},
    {"0x100000000", {}},
    {"0x123456789", {}},
    {"$10000000000000001", {}},  // would wrap to 1 in 64 bits
    {"0x00000000000000000000FFFFFFFF", -1},
    {"-0x10", 16},  // the sign before a prefix is read and dropped
    {"+$10", 16},
    {"-0xFFFFFFFF", -1},
    {"-$80000000", kMin},
    // leading spaces: code 32 only, and only before the sign
    {"  42", 42},
    {"  -42", -42},
    {" 0x1F", 31},
    {" $1F", 31},
    {"\t42", {}},
    {"\n42", {}},
    {"\x01"
     "42",
     {}},
    {"- 42", {}},
    {"0x 1F", {}},
    {"$ 1F", {}},
    // nothing may follow the digits, not even a space
    {"42 ", {}},
    {"42\t", {}},
    {"0x1F ", {}},
    {"1 2", {}},
    {"1\0"sv, {}},  // the whole text counts, not up to a zero byte
    {"\0"
     "1"sv,
     {}},
    // nothing but a sign, prefix or spaces
    {"", {}},
    {" ", {}},
    {"+", {}},
    {"-", {}},
    {"  -", {}},
    {"$", {}},
    {"x", {}},
    {"X", {}},
    {"0x", {}},
    {"-0x", {}},
    {"+$", {}},
    // other characters anywhere
    {"1e", {}},
    {"FF", {}},
    {"12a", {}},
    {"1.0", {}},
    {"1,000", {}},
    {"++1", {}},
    {"+-1", {}},
    {"--1", {}},
    {"0xx1", {}},
    {"00x1", {}},
    {"0x0x1", {}},
    {"$-1", {}},
    {"x+1", {}},
    {"$$1", {}},
    {"0b1", {}},
    {"0o7", {}},
    // the characters just outside each digit range
    {"/", {}},
    {":", {}},
    {"0x/", {}},
    {"0x:", {}},
    {"0x@", {}},
    {"0xG", {}},
    {"0x`", {}},
    {"0xg", {}},
    // bytes above 127
    {"\xEF\xBC\x91\xEF\xBC\x92", {}},  // full-width 1 2 in UTF-8
    {"\x82\x50", {}},                  // full-width 1 in Shift-JIS
    {"1\xFF", {}},
    {"\xB1"
     "1",
     {}},
    {"0x\xC6", {}},
    {"\xA0"
     "1",
     {}},
};

TEST(StrToIntDef, ConvertsExactlyTheAcceptedTexts) {
    for (const ConversionCase& c : kCases) {
        EXPECT_EQ(StrToIntDef(c.text, kDefault), c.value.value_or(kDefault))
            << "text \"" << c.text << "\" (" << c.text.size() << " bytes)";
    }
}

TEST(StrToIntDef, ReturnsWhicheverDefaultItIsGiven) {
    EXPECT_EQ(StrToIntDef("", -1), -1);
    EXPECT_EQ(StrToIntDef("?", kMin), kMin);
    EXPECT_EQ(StrToIntDef("-1", 0), -1);
}

}  // namespace
