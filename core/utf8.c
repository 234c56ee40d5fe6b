#include "core/utf8.h"

#include <stdbool.h>

size_t core_decode_utf8(const unsigned char* text, size_t length, uint32_t* code) {
    const unsigned char lead = text[0];
    size_t needed = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2, *code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3, *code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4, *code = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (length < needed) {
        return 0;
    }
    for (size_t i = 1; i < needed; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        *code = *code << 6 | (text[i] & 0x3Fu);
    }
    const bool surrogate = *code >= 0xD800 && *code <= 0xDFFF;
    return *code < least || *code > 0x10FFFF || surrogate ? 0 : needed;
}
