// A device's own text on a person's terminal: what a board names itself with comes from outside,
// and a character in it may move the cursor, start a control sequence or turn the text around.
#pragma once

#include <string>
#include <string_view>

// The text with "?" for each character that would act on the terminal rather than show: C0
// controls, DEL, C1 controls (U+0080 to U+009F, among them the one-byte control sequence
// introducer), the directional marks and overrides (U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), and for each byte that is no part of well-formed UTF-8.
std::string ForTheTerminal(std::string_view utf8);
