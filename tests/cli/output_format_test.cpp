// What fx2ctl prints, line by line, as text and as JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/cli/fx2ctl_in_cpp.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(Fx2ctlOutput, ValuesAreHexadecimalWithAtLeastTwoDigitsAndModeWordsWithFour) {
    EXPECT_EQ(FormatPortValue(0), "0x00");
    EXPECT_EQ(FormatPortValue(0x5A), "0x5A");
    EXPECT_EQ(FormatPortValue(0x12A5), "0x12A5");
    EXPECT_EQ(FormatPortValue(0xFFFF), "0xFFFF");
    EXPECT_EQ(FormatModeWord(0x0954), "0x0954");
    EXPECT_EQ(FormatModeWord(0x1F), "0x001F");
}

TEST(Fx2ctlOutput, ListLinesSeparateTheFieldsByTwoSpaces) {
    const struct {
        std::optional<std::string> product;
        const char* serial;
        const char* name;
        const char* text;
        const char* json;
    } cases[] = {
        {"fx2-control board", nullptr, nullptr, "0  1-1.4  04b4:8613  fx2-control board",
         R"({"index":0,"path":"1-1.4","id":"04b4:8613","product":"fx2-control board",)"
         R"("serial":null,"name":null})"},
        {"", nullptr, nullptr, "0  1-1.4  04b4:8613  -",
         R"({"index":0,"path":"1-1.4","id":"04b4:8613","product":"","serial":null,"name":null})"},
        {std::nullopt, nullptr, nullptr, "0  1-1.4  04b4:8613  ?",
         R"({"index":0,"path":"1-1.4","id":"04b4:8613","product":null,"serial":null,)"
         R"("name":null})"},
        {"say \"hi\"\\\n\x01 \xC3\xA9", nullptr, nullptr,
         "0  1-1.4  04b4:8613  say \"hi\"\\?? \xC3\xA9",
         R"({"index":0,"path":"1-1.4","id":"04b4:8613","product":"say \"hi\"\\\u000a\u0001 )"
         "\xC3\xA9\",\"serial\":null,\"name\":null}"},
        // The name last, whatever spaces it holds; each string cleaned for the terminal.
        {"fx2-control board", "RIG1", "bench 2 \x1B[2J",
         "0  1-1.4  04b4:8613  fx2-control board  serial RIG1  name bench 2 ?[2J",
         R"({"index":0,"path":"1-1.4","id":"04b4:8613","product":"fx2-control board",)"
         R"("serial":"RIG1","name":"bench 2 \u001b[2J"})"},
        {"fx2-control board", nullptr, "bench",
         "0  1-1.4  04b4:8613  fx2-control board  name bench",
         R"({"index":0,"path":"1-1.4","id":"04b4:8613","product":"fx2-control board",)"
         R"("serial":null,"name":"bench"})"},
    };
    for (const auto& c : cases) {
        const fx2_board_info board{
            0, "1-1.4", 0x04b4, 0x8613, c.product ? c.product->c_str() : nullptr, c.serial, c.name};
        EXPECT_EQ(FormatListLine(board, false), c.text);
        EXPECT_EQ(FormatListLine(board, true), c.json);
    }
    const fx2_board_info second{12, "3-2", 0x1234, 0xABCD, "x", nullptr, nullptr};
    EXPECT_EQ(FormatListLine(second, false), "12  3-2  1234:abcd  x");
}

// A device names itself; what it names itself with must not take over the person's terminal.
TEST(Fx2ctlOutput, AProductStringCannotActOnTheTerminal) {
    const struct {
        const char* product;
        const char* shown;
    } cases[] = {
        {"plain \xC3\xA9\xE3\x82\xB9", "plain \xC3\xA9\xE3\x82\xB9"},  // é, ス stay
        {"\x1B[2J", "?[2J"},                                           // C0: escape
        {"a\x7F"
         "b",
         "a?b"},  // DEL
        {"\xC2\x9B"
         "31m",
         "?31m"},           // C1: the control sequence introducer, U+009B
        {"\xC2\x85", "?"},  // C1: next line
        {"abc\xE2\x80\xAE"
         "cba",
         "abc?cba"},                         // U+202E right-to-left override
        {"\xE2\x80\x8E\xE2\x80\x8F", "??"},  // U+200E, U+200F
        {"\xE2\x81\xA6"
         "x\xE2\x81\xA9",
         "?x?"},  // U+2066 .. U+2069
        {"\x9B"
         "31m",
         "?31m"},                 // a lone byte that is no UTF-8
        {"\xC3", "?"},            // cut short
        {"\xE0\x80\xAF", "???"},  // overlong
    };
    for (const auto& c : cases) {
        const fx2_board_info board{0, "1-1", 0x04b4, 0x8613, c.product, nullptr, nullptr};
        EXPECT_EQ(FormatListLine(board, false), std::string("0  1-1  04b4:8613  ") + c.shown)
            << c.product;
    }
}

TEST(Fx2ctlOutput, ReadAndWatchLines) {
    EXPECT_EQ(FormatReadLine(0, 0x5A, false), "0x5A");
    EXPECT_EQ(FormatReadLine(4, 0x12A5, true), R"({"port":"E","value":4773})");
    EXPECT_EQ(FormatWatchLine("2026-12-15T10:11:12.345", 1, 0x1F, false),
              "2026-12-15T10:11:12.345 0x1F");
    EXPECT_EQ(FormatWatchLine("2026-12-15T10:11:12.345", 1, 0x1F, true),
              R"({"time":"2026-12-15T10:11:12.345","port":"B","value":31})");
}

// A local time says its offset from UTC, so that a log read in another zone names the same
// moment; east and west of Greenwich, and UTC itself.
TEST(Fx2ctlOutput, CalendarTimesSayTheirZone) {
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'234));
    const struct {
        const char* zone;
        bool utc;
        unsigned decimals;
        std::chrono::microseconds later;
        const char* shown;
    } cases[] = {
        {"JST-9", false, 3, {}, "1970-01-01T09:00:01.234+09:00"},
        {"JST-9", false, 3, std::chrono::microseconds(999), "1970-01-01T09:00:01.234+09:00"},
        {"JST-9", true, 3, {}, "1970-01-01T00:00:01.234Z"},
        {"NST+3:30", false, 9, std::chrono::microseconds(5), "1969-12-31T20:30:01.234005000-03:30"},
        {"UTC0", false, 3, {}, "1970-01-01T00:00:01.234+00:00"},
    };
    for (const auto& c : cases) {
        const ScopedVariable zone("TZ", c.zone);
        tzset();
        EXPECT_EQ(FormatCalendarTime(time + c.later, c.utc, c.decimals), c.shown) << c.zone;
    }
    tzset();
}

// info's lines, as gpioinfo's: the line, its alias or unnamed, its direction, its level.
TEST(Fx2ctlOutput, InfoLinesSayEachLine) {
    EXPECT_EQ(FormatInfoLine(8, "relay1", FX2_DIRECTION_OUTPUT, 1, false),
              "\tline  8:\tB0\t\"relay1\"\toutput\tlevel=1");
    EXPECT_EQ(FormatInfoLine(39, nullptr, FX2_DIRECTION_INPUT, 0, false),
              "\tline 39:\tE7\tunnamed\tinput\tlevel=0");
    EXPECT_EQ(FormatInfoLine(3, nullptr, -1, 1, false),
              "\tline  3:\tA3\tunnamed\tunknown\tlevel=1");
    EXPECT_EQ(FormatInfoLine(8, "re\"lay", FX2_DIRECTION_OUTPUT, 1, true),
              R"({"line":"B0","offset":8,"alias":"re\"lay","direction":"output","level":1})");
    EXPECT_EQ(FormatInfoLine(3, nullptr, -1, 0, true),
              R"({"line":"A3","offset":3,"alias":null,"direction":null,"level":0})");
}

// Fixed clocks pin each digit of an edge's time: the nanoseconds padded with zeros to nine
// digits, the calendar times in UTC and in the zone TZ names.
TEST(Fx2ctlOutput, AnEdgeSaysItsTimeToTheNanosecond) {
    {
        const ScopedVariable zone("TZ", "JST-9");
        tzset();
        const fx2_edge rising{3, 0, FX2_EDGE_RISING, 1'000'000'005, 1'000'000'005};
        const fx2_edge falling{3, 0, FX2_EDGE_FALLING, 12'345'678'901'234, 86'400'000'000'005};
        const struct {
            const fx2_edge& edge;
            edge_style style;
            const char* line;
        } cases[] = {
            {rising, {EDGE_CLOCK_MONOTONIC, false, nullptr}, "1.000000005\trising\tA3"},
            {falling, {EDGE_CLOCK_MONOTONIC, false, nullptr}, "12345.678901234\tfalling\tA3"},
            {rising,
             {EDGE_CLOCK_UTC, false, nullptr},
             "1970-01-01T00:00:01.000000005Z\trising\tA3"},
            {rising,
             {EDGE_CLOCK_LOCAL, false, nullptr},
             "1970-01-01T09:00:01.000000005+09:00\trising\tA3"},
            // A number a program computes with, its clock named.
            {rising,
             {EDGE_CLOCK_MONOTONIC, true, nullptr},
             R"({"time":1.000000005,"clock":"monotonic","line":"A3","edge":"rising"})"},
            {falling,
             {EDGE_CLOCK_UTC, true, nullptr},
             R"({"time":86400.000000005,"clock":"realtime","line":"A3","edge":"falling"})"},
            {falling,
             {EDGE_CLOCK_LOCAL, true, nullptr},
             R"({"time":86400.000000005,"clock":"realtime","line":"A3","edge":"falling"})"},
            {falling,
             {EDGE_CLOCK_MONOTONIC, false, "%S %U %L %e %E %l %% %"},
             "12345.678901234 1970-01-02T00:00:00.000000005Z 1970-01-02T09:00:00.000000005+09:00 "
             "2 falling A3 % %"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(FormatEdgeLine(c.edge, "A3", c.style), c.line);
        }
    }
    tzset();
}

}  // namespace
