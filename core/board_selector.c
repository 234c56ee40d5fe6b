/*
 * Turns the text a person writes for a board into a selector, and places back into text.
 * core_parse_selector tries an index, then a path, then a serial number. The order cannot change
 * the outcome, since an index has only digits, a path needs a dash after its first number and a
 * serial number needs its prefix. The helpers work on a pointer and a length, so the text needs no
 * NUL, and they write their result only on success.
 */
#include "core/board_selector.h"

#include <stdio.h>
#include <string.h>

/* The indexes a program can ask for; far more boards than any bus holds. */
#define MAX_INDEX 0x7FFFFFFFu

/* A whole text of decimal digits, no sign, no spaces, up to most. */
static bool Decimal(const char* digits, size_t length, unsigned long most, unsigned long* number) {
    if (length == 0) {
        return false;
    }
    unsigned long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (digits[i] < '0' || digits[i] > '9') {
            return false;
        }
        value = value * 10 + (unsigned long)(digits[i] - '0');
        if (value > most) {
            return false;
        }
    }
    *number = value;
    return true;
}

/* Buses and ports are numbered from 1, so 0 is refused, and 256 is refused because it would not
   fit the byte. */
static bool PathNumber(const char* digits, size_t length, uint8_t* number) {
    unsigned long value = 0;
    if (!Decimal(digits, length, 255, &value) || value == 0) {
        return false;
    }
    *number = (uint8_t)value;
    return true;
}

/* Gives length when the character is absent, which the callers read as "the rest of the text". */
static size_t Find(const char* text, size_t length, char wanted) {
    const char* found = memchr(text, wanted, length);
    return found != NULL ? (size_t)(found - text) : length;
}

static bool ParsePlace(const char* text, size_t length, struct core_place* place) {
    const size_t dash = Find(text, length, '-');
    if (dash == length) {
        return false;
    }
    struct core_place parsed = {0};
    if (!PathNumber(text, dash, &parsed.bus)) {
        return false;
    }
    const char* ports = text + dash + 1;
    size_t left = length - dash - 1;
    for (;;) {
        const size_t dot = Find(ports, left, '.');
        /* The depth is tested first, so an eighth port is refused before anything is written past
           the array. For "1-1.4" the first round takes port 1 and leaves "4", and the second takes
           port 4 and ends. A trailing dot leaves an empty number, which PathNumber refuses. */
        if (parsed.depth == CORE_MAX_PORT_DEPTH ||
            !PathNumber(ports, dot, &parsed.ports[parsed.depth])) {
            return false;
        }
        ++parsed.depth;
        if (dot == left) {
            *place = parsed;
            return true;
        }
        ports += dot + 1;
        left -= dot + 1;
    }
}

/* "serial:" and the serial number. */
static bool ParseSerial(const char* text, size_t length, struct core_selector* selector) {
    const size_t prefix = sizeof CORE_SERIAL_PREFIX - 1;
    /* The length is tested first, so memcmp never reads past the text and the copy leaves room for
       a NUL. A NUL inside is refused because the serial number is later measured with strlen. */
    if (length <= prefix || length - prefix >= CORE_SERIAL_SIZE ||
        memcmp(text, CORE_SERIAL_PREFIX, prefix) != 0 || memchr(text, '\0', length) != NULL) {
        return false;
    }
    *selector = (struct core_selector){.kind = CORE_BY_SERIAL};
    memcpy(selector->serial, text + prefix, length - prefix);
    return true;
}

bool core_parse_selector(const char* text, size_t length, struct core_selector* selector) {
    unsigned long index = 0;
    if (Decimal(text, length, MAX_INDEX, &index)) {
        *selector = (struct core_selector){.kind = CORE_BY_INDEX, .index = (unsigned)index};
        return true;
    }
    struct core_place place;
    if (ParsePlace(text, length, &place)) {
        *selector = (struct core_selector){.kind = CORE_BY_PATH, .path = place};
        return true;
    }
    return ParseSerial(text, length, selector);
}

char* core_format_place(const struct core_place* place, char* text) {
    int at = snprintf(text, CORE_PLACE_TEXT_SIZE, "%u-", place->bus);
    /* The longest place fits exactly: "255-", seven ports of three digits and six dots are 31
       characters, and the NUL makes 32. */
    for (unsigned i = 0; i < place->depth && at > 0 && at < CORE_PLACE_TEXT_SIZE; ++i) {
        at += snprintf(text + at, CORE_PLACE_TEXT_SIZE - (size_t)at, i == 0 ? "%u" : ".%u",
                       place->ports[i]);
    }
    return text;
}

/* Only the first depth ports are compared; those beyond carry no meaning. */
bool core_same_place(const struct core_place* a, const struct core_place* b) {
    return a->bus == b->bus && a->depth == b->depth && memcmp(a->ports, b->ports, a->depth) == 0;
}
