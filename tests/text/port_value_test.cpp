// The port value rule: decimal first (or hexadecimal with its own prefix), then bare hexadecimal.
#include "port_value/port_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "tests/support/port_value_cases.h"

namespace {

TEST(ParsePortValue, GivesTheByteEachTextStandsFor) {
    for (const PortValueCase& c : kPortValueCases) {
        EXPECT_EQ(ParsePortValue(c.text), c.value) << "text \"" << c.text << "\"";
    }
}

TEST(ParsePortValue, TheSecondStepReadsTheTextAgainOnlyWhenTheFirstIsNoByte) {
    EXPECT_EQ(FinishPortValue(200, "12"), 200);
    EXPECT_EQ(FinishPortValue(-1, "12"), 0x12);
    EXPECT_EQ(FinishPortValue(256, "FF"), 255);
    EXPECT_EQ(FinishPortValue(-1, "zz"), std::nullopt);
}

TEST(ParseWordValue, ReadsAWordByTheSameRule) {
    const struct {
        std::string_view text;
        std::optional<std::uint16_t> word;
    } cases[] = {
        {"0954", 954},  // decimal first, leading zero or not
        {"954", 954},     {"0x954", 0x954}, {"$0954", 0x954}, {"FFFF", 0xFFFF},
        {"65535", 65535}, {"65536", {}},    {"10000", 10000}, {"1FFFF", {}},
        {"-0x10", 16},    {"12 ", 0x12},    {"", {}},         {"-1", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseWordValue(c.text), c.word) << "text \"" << c.text << "\"";
    }
}

}  // namespace
