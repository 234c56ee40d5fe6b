#include "cli/terminal_text.h"

#include <stdbool.h>
#include <stdint.h>

static bool ActsOnTheTerminal(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

/* The length of the well-formed UTF-8 sequence at the start of the length bytes of text and its
 * code point, or 0. */
static size_t DecodeOne(const unsigned char* text, size_t length, uint32_t* code) {
    const unsigned lead = text[0];
    size_t size = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, *code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, *code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, *code = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (length < size) {
        return 0;
    }
    for (size_t i = 1; i < size; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        *code = *code << 6 | (text[i] & 0x3Fu);
    }
    const bool surrogate = *code >= 0xD800 && *code <= 0xDFFF;
    return *code < least || *code > 0x10FFFF || surrogate ? 0 : size;
}

void add_for_the_terminal(struct text_buffer* shown, const char* utf8, size_t length) {
    const unsigned char* text = (const unsigned char*)utf8;
    while (length > 0) {
        uint32_t code = 0;
        const size_t size = DecodeOne(text, length, &code);
        if (size == 0 || ActsOnTheTerminal(code)) {
            text_add_char(shown, '?');
        } else {
            text_add_bytes(shown, (const char*)text, size);
        }
        const size_t used = size == 0 ? 1 : size;
        text += used;
        length -= used;
    }
}
