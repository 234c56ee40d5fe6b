/*
 * Walks the text one character at a time: DecodeOne measures and decodes the next one,
 * ActsOnTheTerminal judges its code point, and ForTheTerminal copies its bytes or puts a question
 * mark.
 */
#include "cli/terminal_text.h"

#include <cstdint>

namespace {

bool ActsOnTheTerminal(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The length of the well-formed UTF-8 sequence at the start of text and its code point, or 0.
std::size_t DecodeOne(std::string_view text, char32_t& code) {
    // Reads the first byte unchecked, so text must not be empty.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms fail here: E0 80 AF decodes to 0x2F, below the least value 0x800 for three
    // bytes.
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string ForTheTerminal(std::string_view utf8) {
    std::string shown;
    while (!utf8.empty()) {
        char32_t code = 0;
        const std::size_t length = DecodeOne(utf8, code);
        if (length == 0 || ActsOnTheTerminal(code)) {
            shown += '?';
            // Skipping one byte after a bad sequence keeps what follows: C3 41 shows as "?A". A
            // decoded control goes whole, so E2 80 8E (U+200E) leaves one "?".
            utf8.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        shown.append(utf8.substr(0, length));
        utf8.remove_prefix(length);
    }
    return shown;
}
