#include "text/int_conversion.h"

#include <stdbool.h>

#define LARGEST_PATTERN UINT64_C(0xFFFFFFFF)
#define LARGEST_POSITIVE UINT64_C(0x7FFFFFFF)
#define LARGEST_NEGATIVE_MAGNITUDE UINT64_C(0x80000000)

/* The digit's value in base, or -1. */
static int DigitValue(char c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    }
    return value >= 0 && (unsigned)value < base ? value : -1;
}

/* Reads one or more digits that make up the rest of the text. Stops accumulating once past
 * limit, so an endless run of digits cannot overflow; leading zeros never count against it. */
static bool ReadDigits(const char* digits, size_t length, unsigned base, uint64_t limit,
                       uint64_t* value) {
    if (length == 0) {
        return false;
    }
    uint64_t read = 0;
    for (size_t i = 0; i < length; ++i) {
        const int digit = DigitValue(digits[i], base);
        if (digit < 0) {
            return false;
        }
        read = read * base + (unsigned)digit;
        if (read > limit) {
            return false;
        }
    }
    *value = read;
    return true;
}

/* Length of a hexadecimal prefix at the start of text, 0 when there is none. */
static size_t HexPrefixLength(const char* text, size_t length) {
    if (length >= 1 && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        return 1;
    }
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return 2;
    }
    return 0;
}

int32_t text_to_int_def(const char* text, size_t length, int32_t default_value) {
    while (length > 0 && text[0] == ' ') {
        ++text;
        --length;
    }
    bool negative = false;
    if (length > 0 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        ++text;
        --length;
    }
    uint64_t value = 0;
    const size_t prefix = HexPrefixLength(text, length);
    if (prefix > 0) {
        /* A hexadecimal number is a bit pattern: the sign in front of it is read and dropped. */
        if (!ReadDigits(text + prefix, length - prefix, 16, LARGEST_PATTERN, &value)) {
            return default_value;
        }
        return (int32_t)(uint32_t)value;
    }
    if (!ReadDigits(text, length, 10, negative ? LARGEST_NEGATIVE_MAGNITUDE : LARGEST_POSITIVE,
                    &value)) {
        return default_value;
    }
    return (int32_t)(negative ? -(int64_t)value : (int64_t)value);
}
