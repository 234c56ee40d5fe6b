#include "cli/argument_values.h"

#include <fx2control.h>
#include <stddef.h>
#include <string.h>
#include <strings.h>

bool parse_port_argument(const char* text, uint8_t* port) {
    if (text[0] == '\0' || text[1] != '\0') {
        return false;
    }
    const char c = text[0];
    const int number = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'A' && c <= 'Z' ? c - 'A'
                       : c >= 'a' && c <= 'z' ? c - 'a'
                                              : FX2_PORT_COUNT;
    if (number >= FX2_PORT_COUNT) {
        return false;
    }
    *port = (uint8_t)number;
    return true;
}

bool parse_byte_argument(const char* text, uint8_t* value) {
    unsigned parsed = 0;
    if (fx2_parse_value(text, &parsed) != FX2_OK) {
        return false;
    }
    *value = (uint8_t)parsed;
    return true;
}

bool parse_mode_word_argument(const char* text, uint16_t* word) {
    unsigned parsed = 0;
    if (fx2_parse_mode_word(text, &parsed) != FX2_OK) {
        return false;
    }
    *word = (uint16_t)parsed;
    return true;
}

/* The decimal digits at the start of text into *number; false when there are none or they
 * overflow 64 bits. *digits: how many there were. */
static bool LeadingNumber(const char* text, uint64_t* number, size_t* digits) {
    uint64_t read = 0;
    size_t at = 0;
    for (; text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned digit = (unsigned)(text[at] - '0');
        if (read > (UINT64_MAX - digit) / 10) {
            return false;
        }
        read = read * 10 + digit;
    }
    *number = read;
    *digits = at;
    return at > 0;
}

bool parse_positive_argument(const char* text, uint32_t* number) {
    uint64_t read = 0;
    size_t digits = 0;
    if (!LeadingNumber(text, &read, &digits) || text[digits] != '\0' || read == 0 ||
        read > UINT32_MAX) {
        return false;
    }
    *number = (uint32_t)read;
    return true;
}

struct word_value {
    const char* word;
    unsigned value;
};

/* The value of the word text is (either case), of count words. */
static bool OneOfTheWords(const char* text, const struct word_value* words, size_t count,
                          unsigned* value) {
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(text, words[i].word) == 0) {
            *value = words[i].value;
            return true;
        }
    }
    return false;
}

bool parse_level_argument(const char* text, unsigned* level) {
    static const struct word_value kLevels[] = {
        {"1", 1},   {"0", 0},    {"on", 1},    {"off", 0},    {"high", 1},
        {"low", 0}, {"true", 1}, {"false", 0}, {"active", 1}, {"inactive", 0}};
    return OneOfTheWords(text, kLevels, sizeof kLevels / sizeof kLevels[0], level);
}

bool parse_direction_argument(const char* text, unsigned* direction) {
    static const struct word_value kDirections[] = {{"input", FX2_DIRECTION_INPUT},
                                                    {"in", FX2_DIRECTION_INPUT},
                                                    {"output", FX2_DIRECTION_OUTPUT},
                                                    {"out", FX2_DIRECTION_OUTPUT}};
    return OneOfTheWords(text, kDirections, sizeof kDirections / sizeof kDirections[0], direction);
}

bool parse_period_argument(const char* text, uint64_t* ns) {
    static const struct {
        const char* unit;
        uint64_t ns;
    } kUnits[] = {{"us", 1000}, {"ms", 1000000}, {"s", 1000000000}, {"", 1000000}};
    uint64_t count = 0;
    size_t digits = 0;
    if (!LeadingNumber(text, &count, &digits)) {
        return false;
    }
    for (size_t i = 0; i < sizeof kUnits / sizeof kUnits[0]; ++i) {
        if (strcmp(text + digits, kUnits[i].unit) == 0) {
            if (count > UINT64_MAX / kUnits[i].ns) {
                return false;
            }
            *ns = count * kUnits[i].ns;
            return true;
        }
    }
    return false;
}
