#include "port_value/port_value.h"

#include <stdlib.h>
#include <string.h>

#include "text/int_conversion.h"
#include "text/trim.h"

#define NOT_A_NUMBER (-1)
/* "0x" and a trimmed field of any length the window's fields could hold, with room to spare. */
#define RETRY_ROOM 256

int32_t port_value_first_conversion(const char* text, size_t length) {
    return text_to_int_def(text, length, NOT_A_NUMBER);
}

static bool Within(int32_t read, uint32_t largest, uint32_t* value) {
    if (read < 0 || (uint32_t)read > largest) {
        return false;
    }
    *value = (uint32_t)read;
    return true;
}

bool port_value_finish(int32_t first_conversion, const char* text, size_t length, uint32_t largest,
                       uint32_t* value) {
    if (Within(first_conversion, largest, value)) {
        return true;
    }
    size_t start = 0;
    const size_t trimmed = text_trim(text, length, &start);
    char fixed[RETRY_ROOM];
    char* retry = trimmed + 2 <= sizeof fixed ? fixed : malloc(trimmed + 2);
    if (retry == NULL) {
        return false;
    }
    retry[0] = '0';
    retry[1] = 'x';
    memcpy(retry + 2, text + start, trimmed);
    const bool within = Within(text_to_int_def(retry, trimmed + 2, NOT_A_NUMBER), largest, value);
    if (retry != fixed) {
        free(retry);
    }
    return within;
}

bool port_value_parse_byte(const char* text, size_t length, uint8_t* value) {
    uint32_t read = 0;
    if (!port_value_finish(port_value_first_conversion(text, length), text, length, 0xFF, &read)) {
        return false;
    }
    *value = (uint8_t)read;
    return true;
}

bool port_value_parse_word(const char* text, size_t length, uint16_t* value) {
    uint32_t read = 0;
    if (!port_value_finish(port_value_first_conversion(text, length), text, length, 0xFFFF,
                           &read)) {
        return false;
    }
    *value = (uint16_t)read;
    return true;
}
