// How a person names a board, and how a device's string arrives: the forms on their own.
#include "driver/board_selector.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/string_descriptor.h"

namespace {

TEST(BoardSelector, AnIndexOrABusAndPortPath) {
    const struct {
        const char* text;
        std::optional<BoardSelector> selector;
    } cases[] = {
        {"0", BoardSelector{0u}},
        {"12", BoardSelector{12u}},
        {"007", BoardSelector{7u}},
        {"1-1", BoardSelector{UsbPortPath{1, {1}}}},
        {"1-1.4", BoardSelector{UsbPortPath{1, {1, 4}}}},
        {"255-1.2.3.4.5.6.7", BoardSelector{UsbPortPath{255, {1, 2, 3, 4, 5, 6, 7}}}},
        {"1-1.2.3.4.5.6.7.8", std::nullopt},  // deeper than USB goes
        {"0-1", std::nullopt},                // buses and ports count from 1
        {"1-0", std::nullopt},
        {"256-1", std::nullopt},
        {"1-256", std::nullopt},
        {"1-", std::nullopt},
        {"-1", std::nullopt},
        {"1-1.", std::nullopt},
        {"1-.1", std::nullopt},
        {"1.1", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"0x1", std::nullopt},
        {"99999999999", std::nullopt},
        {"Ezusb-0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseBoardSelector(c.text), c.selector) << "\"" << c.text << "\"";
    }
    EXPECT_EQ(FormatUsbPortPath(UsbPortPath{1, {1, 4}}), "1-1.4");
}

TEST(StringDescriptor, Utf16TurnsIntoUtf8) {
    const struct {
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> text;
    } cases[] = {
        {{8, 3, 'f', 0, 'x', 0, '2', 0}, "fx2"},
        {{2, 3}, ""},
        {{6, 3, 0xE9, 0x00, 0xB9, 0x30}, "\xC3\xA9\xE3\x82\xB9"},  // é, ス
        {{6, 3, 0x3D, 0xD8, 0x0A, 0xDE}, "\xF0\x9F\x98\x8A"},      // a surrogate pair
        {{6, 3, 0x3D, 0xD8, 'a', 0},
         "\xEF\xBF\xBD"
         "a"},                                                      // a lone one
        {{10, 3, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0}, "abcd"},  // bLength rules
        {{5, 3, 'a', 0, 'b'}, "a"},                                 // an odd byte
        {{8, 3, 'a', 0}, std::nullopt},                             // longer than sent
        {{4, 2, 'a', 0}, std::nullopt},                             // not a string
        {{1, 3}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeStringDescriptor(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
    }
}

}  // namespace
