// The forms the core reads and writes on their own: how a person names a board, how a device's
// string arrives, how outside text is made fit for a sentence, and how a request is named.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/board_selector.h"
#include "core/reasons.h"
#include "core/string_descriptor.h"
#include "protocol/board_protocol.h"

namespace {

// The selector as text again, "index 7" or "path 1-1.4", or nothing for a text that is none.
std::optional<std::string> Read(const std::string& text) {
    core_selector selector{};
    if (!core_parse_selector(text.data(), text.size(), &selector)) {
        return std::nullopt;
    }
    if (selector.kind == CORE_BY_INDEX) {
        return "index " + std::to_string(selector.index);
    }
    if (selector.kind == CORE_BY_SERIAL) {
        return std::string("serial ") + selector.serial;
    }
    char place[CORE_PLACE_TEXT_SIZE];
    return std::string("path ") + core_format_place(&selector.path, place);
}

TEST(CoreForms, ASelectorIsAnIndexOrABusAndPortPath) {
    const struct {
        std::string text;
        std::optional<std::string> read;
    } cases[] = {
        {"0", "index 0"},
        {"12", "index 12"},
        {"007", "index 7"},
        {"2147483647", "index 2147483647"},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},
        {"1-1", "path 1-1"},
        {"1-1.4", "path 1-1.4"},
        {"255-1.2.3.4.5.6.7", "path 255-1.2.3.4.5.6.7"},
        {"255-255.255.255.255.255.255.255", "path 255-255.255.255.255.255.255.255"},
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
        {std::string("1\0", 2), std::nullopt},
        {"Ezusb-0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text), c.read) << "\"" << c.text << "\"";
    }
}

TEST(CoreForms, AStringDescriptorTurnsFromUtf16IntoUtf8) {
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
        char text[CORE_STRING_TEXT_SIZE];
        const bool decoded = core_decode_string(c.bytes.data(), c.bytes.size(), text);
        EXPECT_EQ(decoded ? std::optional<std::string>(text) : std::nullopt, c.text)
            << ::testing::PrintToString(c.bytes);
    }
    // The most a descriptor holds: 126 characters of three bytes each, and the NUL.
    std::vector<std::uint8_t> widest = {254, 3};
    for (int i = 0; i < 126; ++i) {
        widest.insert(widest.end(), {0xB9, 0x30});
    }
    char text[CORE_STRING_TEXT_SIZE];
    ASSERT_TRUE(core_decode_string(widest.data(), widest.size(), text));
    EXPECT_EQ(std::string(text).size(), 126u * 3);
}

std::string Cleaned(const std::string& text, std::size_t size = CORE_QUOTE_SIZE) {
    std::vector<char> out(size);
    return core_clean_text(out.data(), out.size(), text.data(), text.size());
}

TEST(CoreForms, OutsideTextLosesWhatWouldActOnATerminal) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"relay1", "relay1"},
        {"\x1B]0;pwned\a", "?]0;pwned?"},       // a title sequence
        {std::string("re\0lay", 6), "re?lay"},  // a NUL does not end it
        {"a\tb\r\nc\x7F", "a?b??c?"},           // C0 and DEL
        {"\xC2\x9B"
         "31m",
         "?31m"},  // a C1 control sequence introducer
        {"\xE2\x80\xAE"
         "evil",
         "?evil"},  // a right-to-left override
        {"caf\xC3\xA9 \xE3\x82\xB9", "caf\xC3\xA9 \xE3\x82\xB9"},
        {"\xC3", "?"},            // a sequence cut short
        {"\xC0\xAF", "??"},       // an overlong one
        {"\xED\xA0\x80", "???"},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cleaned(c.text), c.shown) << ::testing::PrintToString(c.text);
    }
    // What does not fit is cut at a character, and says so.
    EXPECT_EQ(Cleaned("abcdefghi", 10), "abcdefghi");
    EXPECT_EQ(Cleaned("abcdefghij", 10), "abcdef...");
    EXPECT_EQ(Cleaned("abcd\xE3\x82\xB9xyz", 10), "abcd...");
}

TEST(CoreForms, ARequestIsNamedAsAPersonKnowsIt) {
    const struct {
        core_setup setup;
        const char* name;
    } cases[] = {
        {{BOARD_REQUEST_TYPE, BOARD_MODE_REQUEST, 0x0954, 0}, "sending the mode word 0x0954"},
        {{BOARD_REQUEST_TYPE, BOARD_WRITE_PORT_REQUEST, 0x1F, 1}, "writing 0x1F to port B"},
        {{BOARD_REQUEST_TYPE, BOARD_READ_PORT_REQUEST, 0, 0}, "reading port A"},
        {{BOARD_REQUEST_TYPE, BOARD_READ_PORT_REQUEST, 0, 9}, "reading port B"},  // three bits
        {{BOARD_REQUEST_TYPE, BOARD_READ_PORT_REQUEST, 0, 6}, "reading port 6"},
        {{BOARD_REQUEST_TYPE_OUT, BOARD_CHANGE_PINS_REQUEST, 0, 3}, "changing pins of port D"},
        {{BOARD_REQUEST_TYPE, BOARD_READ_STATE_REQUEST, 0, 0}, "reading the board's state"},
        {{0x40, BOARD_READ_PORT_REQUEST, 0, 0},
         "request 0x03 (type 0x40, value 0x0000, index 0x0000)"},
    };
    for (const auto& c : cases) {
        char name[CORE_REQUEST_NAME_SIZE];
        EXPECT_STREQ(core_name_request(name, sizeof name, &c.setup), c.name);
    }
}

}  // namespace
