// The port value rule: decimal first (or hexadecimal with its own prefix), then bare hexadecimal.
#include "window/port_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

struct PortValueCase {
    std::string_view text;
    std::optional<std::uint8_t> value;  // empty: not a byte
};

const PortValueCase kCases[] = {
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

TEST(ParsePortValue, GivesTheByteEachTextStandsFor) {
    for (const PortValueCase& c : kCases) {
        EXPECT_EQ(ParsePortValue(c.text), c.value) << "text \"" << c.text << "\"";
    }
}

TEST(ParsePortValue, TheSecondStepReadsTheTextAgainOnlyWhenTheFirstIsNoByte) {
    EXPECT_EQ(FinishPortValue(200, "12"), 200);
    EXPECT_EQ(FinishPortValue(-1, "12"), 0x12);
    EXPECT_EQ(FinishPortValue(256, "FF"), 255);
    EXPECT_EQ(FinishPortValue(-1, "zz"), std::nullopt);
}

}  // namespace
