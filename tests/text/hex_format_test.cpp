// Hexadecimal formatting: the port A value, and the forms of the tools and the emulated board.
#include "text/hex_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

struct HexCase {
    std::int32_t value;
    int minimumDigits;
    std::string_view text;
};

TEST(IntToHex, WritesTheUnsignedPatternInUpperCasePaddedToTheWidth) {
    const HexCase cases[] = {
        {0xA5, 4, "00A5"},
        {0x12A5, 4, "12A5"},
        {-1, 4, "FFFFFFFF"},  // a failed read: the pattern, not "-1"
        {0, 4, "0000"},
        {0xFFFF, 4, "FFFF"},
        {0x12345, 4, "12345"},
        {std::numeric_limits<std::int32_t>::min(), 4, "80000000"},
        {0xABCDEF, 1, "ABCDEF"},
        {10, 8, "0000000A"},
        {10, 12, "00000000000A"},
        {0, 0, "0"},
        {5, -3, "5"},
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(IntToHex(c.value, c.minimumDigits), c.text)
            << c.value << " to at least " << c.minimumDigits << " digits";
    }
}

TEST(FormatHex, WritesEitherCaseAndJoinsBytes) {
    EXPECT_EQ(FormatHex(0x04B4, 4, HexLetters::Lower), "04b4");
    EXPECT_EQ(FormatHex(0xE65D, 1, HexLetters::Lower), "e65d");
    EXPECT_EQ(FormatHex(0xFFFFFFFFu, 2), "FFFFFFFF");
    const std::uint8_t bytes[] = {0x54, 0x09, 0xAB};
    EXPECT_EQ(FormatHexBytes(bytes, " "), "54 09 AB");
    EXPECT_EQ(FormatHexBytes(bytes, ""), "5409AB");
    EXPECT_EQ(FormatHexBytes({}, " "), "");
}

}  // namespace
