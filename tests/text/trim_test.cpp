// Trimming: codes 0 to 32 go from both ends, everything else stays.
#include "text/trim.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

struct TrimCase {
    std::string_view text;
    std::string_view trimmed;
};

TEST(Trim, RemovesCodesUpTo32FromBothEndsOnly) {
    const TrimCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"abc", "abc"},
        {"  a b  ", "a b"},
        {"\t\r\n12\x0B\x0C", "12"},
        {"\0 x \0"sv, "x"},  // a zero byte is blank, not the end of the text
        {"\x01\x1F"
         "a\x20",
         "a"},
        {"!a!", "!a!"},
        {"\x7F"
         "a\x7F",
         "\x7F"
         "a\x7F"},
        {"\xA0"
         "a\xA0",
         "\xA0"
         "a\xA0"},  // bytes above 127 are kept, whatever they mean
        {"\xE3\x80\x80"
         "a",
         "\xE3\x80\x80"
         "a"},
    };
    for (const TrimCase& c : cases) {
        EXPECT_EQ(Trim(c.text), c.trimmed) << "text \"" << c.text << "\"";
    }
}

TEST(Trim, ReturnsAPartOfItsInput) {
    const std::string_view text = "  12 ";
    const std::string_view trimmed = Trim(text);
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 2u);
}

}  // namespace
