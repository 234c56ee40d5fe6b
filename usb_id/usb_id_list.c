#include <stdio.h>

#include "usb_id/usb_id.h"

#define MAX_HEX_DIGITS 4

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

static bool ParseHex16(const char* digits, size_t length, uint16_t* number) {
    if (length == 0 || length > MAX_HEX_DIGITS) {
        return false;
    }
    unsigned value = 0;
    for (size_t i = 0; i < length; ++i) {
        const int digit = HexDigit(digits[i]);
        if (digit < 0) {
            return false;
        }
        value = value << 4 | (unsigned)digit;
    }
    *number = (uint16_t)value;
    return true;
}

static size_t Find(const char* text, size_t length, char wanted) {
    size_t at = 0;
    while (at < length && text[at] != wanted) {
        ++at;
    }
    return at;
}

bool usb_id_parse(const char* text, size_t length, struct usb_id* id) {
    const size_t colon = Find(text, length, ':');
    if (colon == length) {
        return false;
    }
    struct usb_id parsed;
    if (!ParseHex16(text, colon, &parsed.vendor) ||
        !ParseHex16(text + colon + 1, length - colon - 1, &parsed.product)) {
        return false;
    }
    *id = parsed;
    return true;
}

size_t usb_id_list_length(const char* text, size_t length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) {
        count += text[i] == ',';
    }
    return count;
}

bool usb_id_parse_list(const char* text, size_t length, struct usb_id* ids) {
    size_t taken = 0;
    for (;;) {
        const size_t comma = Find(text, length, ',');
        if (!usb_id_parse(text, comma, &ids[taken++])) {
            return false;
        }
        if (comma == length) {
            return true;
        }
        text += comma + 1;
        length -= comma + 1;
    }
}

void usb_id_format(struct usb_id id, char* text) {
    snprintf(text, USB_ID_TEXT_SIZE, "%04x:%04x", id.vendor, id.product);
}
