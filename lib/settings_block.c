#include "lib/settings_block.h"

#include <string.h>

#include "core/reasons.h"
#include "core/string_descriptor.h"
#include "core/utf8.h"
#include "lib/lines.h"

/* The most UTF-16 units a string descriptor holds. */
#define MOST_UNITS ((SETTINGS_STRING_MOST - 2) / 2)

uint16_t lib_settings_crc(const unsigned char* bytes, size_t length) {
    uint16_t crc = SETTINGS_CRC_INITIAL;
    for (size_t i = 0; i < length; ++i) {
        crc ^= (uint16_t)(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned shifted = (unsigned)crc << 1;
            crc = (uint16_t)((crc & 0x8000) != 0 ? shifted ^ SETTINGS_CRC_POLYNOMIAL : shifted);
        }
    }
    return crc;
}

static bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

/* The characters a serial number may hold: those a device name keeps as they are. strchr sees
 * only a code's low byte, so a code beyond ASCII must not reach it. */
static bool IsSerialCharacter(uint32_t code) {
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= '0' && code <= '9') ||
           (code != 0 && code < 0x80 && strchr("-._:+=@#", (int)code) != NULL);
}

/* text as a string descriptor into out (SETTINGS_STRING_MOST bytes), its length in *length;
 * what is the string as the reasons name it. */
static int StringDescriptor(const char* text, const char* what, bool serial, unsigned char* out,
                            size_t* length) {
    const unsigned char* bytes = (const unsigned char*)text;
    const size_t text_length = strlen(text);
    char quoted[CORE_QUOTE_SIZE];
    core_clean_text(quoted, sizeof quoted, text, text_length);
    size_t units = 0;
    for (size_t at = 0; at < text_length;) {
        uint32_t code = 0;
        const size_t taken = core_decode_utf8(bytes + at, text_length - at, &code);
        if (taken == 0) {
            return core_fail(FX2_ERROR_INVALID_ARGUMENT, "the %s '%s' is no well-formed UTF-8",
                             what, quoted);
        }
        at += taken;
        if (serial && !IsSerialCharacter(code)) {
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "the serial number '%s' holds a character a device name would not "
                             "keep: use A-Z, a-z, 0-9 and - . _ : + = @ #",
                             quoted);
        }
        if (IsControl(code)) {
            return core_fail(FX2_ERROR_INVALID_ARGUMENT, "the %s '%s' holds a control character",
                             what, quoted);
        }
        const size_t needed = code >= 0x10000 ? 2 : 1;
        if (units + needed <= MOST_UNITS) {
            if (needed == 2) {
                const uint32_t low = code - 0x10000;
                const unsigned high_unit = 0xD800u + (unsigned)(low >> 10);
                const unsigned low_unit = 0xDC00u + (unsigned)(low & 0x3FF);
                out[2 + 2 * units] = (unsigned char)high_unit;
                out[3 + 2 * units] = (unsigned char)(high_unit >> 8);
                out[4 + 2 * units] = (unsigned char)low_unit;
                out[5 + 2 * units] = (unsigned char)(low_unit >> 8);
            } else {
                out[2 + 2 * units] = (unsigned char)code;
                out[3 + 2 * units] = (unsigned char)(code >> 8);
            }
        }
        units += needed;
    }
    if (units > MOST_UNITS) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "the %s '%s' is too long for a USB string: %zu UTF-16 units, %u at most",
                         what, quoted, units, MOST_UNITS);
    }
    out[0] = (unsigned char)(2 + 2 * units);
    out[1] = SETTINGS_STRING_DESCRIPTOR;
    *length = 2 + 2 * units;
    return FX2_OK;
}

/* One string of the block at block + *at: a descriptor, or the one byte for none. */
static int AddString(const char* text, const char* what, bool serial, unsigned char* block,
                     size_t* at) {
    if (text == NULL || text[0] == '\0') {
        block[(*at)++] = SETTINGS_NO_STRING;
        return FX2_OK;
    }
    size_t length = 0;
    const int code = StringDescriptor(text, what, serial, block + *at, &length);
    *at += length;
    return code;
}

static int CheckPowerOn(const struct fx2_power_on* power_on) {
    for (unsigned port = 0; port < FX2_PORT_COUNT; ++port) {
        const uint8_t stray = (uint8_t)(power_on->levels[port] & ~power_on->outputs[port]);
        if (stray != 0) {
            unsigned bit = 0;
            while ((stray & 1u << bit) == 0) {
                ++bit;
            }
            char line[3];
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "line %s is an input at power-up: a level for it would drive "
                             "nothing (make it an output at power-up)",
                             lib_line_name(port * LIB_LINES_PER_PORT + bit, line));
        }
    }
    return FX2_OK;
}

int lib_make_settings_block(const struct fx2_eeprom_settings* settings, unsigned char* block,
                            size_t* length) {
    const int power_on = CheckPowerOn(&settings->power_on);
    if (power_on != FX2_OK) {
        return power_on;
    }
    memset(block, 0, SETTINGS_LONGEST);
    block[SETTINGS_MAGIC + 0] = SETTINGS_MAGIC_0;
    block[SETTINGS_MAGIC + 1] = SETTINGS_MAGIC_1;
    block[SETTINGS_MAGIC + 2] = SETTINGS_MAGIC_2;
    block[SETTINGS_MAGIC + 3] = SETTINGS_MAGIC_3;
    block[SETTINGS_VERSION_OFFSET] = SETTINGS_VERSION;
    memcpy(block + SETTINGS_LATCHES, settings->power_on.levels, SETTINGS_PORT_COUNT);
    memcpy(block + SETTINGS_DIRECTIONS, settings->power_on.outputs, SETTINGS_PORT_COUNT);
    size_t at = SETTINGS_STRINGS;
    int code = AddString(settings->serial, "serial number", true, block, &at);
    if (code == FX2_OK) {
        code = AddString(settings->name, "name", false, block, &at);
    }
    if (code != FX2_OK) {
        return code;
    }
    const size_t whole = at + SETTINGS_CRC_LENGTH;
    block[SETTINGS_LENGTH] = (unsigned char)whole;
    block[SETTINGS_LENGTH + 1] = (unsigned char)(whole >> 8);
    const uint16_t crc = lib_settings_crc(block, at);
    block[at] = (unsigned char)crc;
    block[at + 1] = (unsigned char)(crc >> 8);
    *length = whole;
    return FX2_OK;
}

size_t lib_settings_block_length(const unsigned char* bytes) {
    const bool magic = bytes[SETTINGS_MAGIC] == SETTINGS_MAGIC_0 &&
                       bytes[SETTINGS_MAGIC + 1] == SETTINGS_MAGIC_1 &&
                       bytes[SETTINGS_MAGIC + 2] == SETTINGS_MAGIC_2 &&
                       bytes[SETTINGS_MAGIC + 3] == SETTINGS_MAGIC_3;
    const size_t length = (size_t)(bytes[SETTINGS_LENGTH] | bytes[SETTINGS_LENGTH + 1] << 8);
    if (!magic || bytes[SETTINGS_VERSION_OFFSET] != SETTINGS_VERSION ||
        length < SETTINGS_SHORTEST || length > SETTINGS_LONGEST) {
        return 0;
    }
    return length;
}

/* A string of the block at *at (before end): a descriptor into text, or none (""). */
static bool ReadString(const unsigned char* block, size_t end, size_t* at, char* text) {
    text[0] = '\0';
    if (*at >= end) {
        return false;
    }
    if (block[*at] == SETTINGS_NO_STRING) {
        ++*at;
        return true;
    }
    const size_t length = block[*at];
    if (length < 4 || length % 2 != 0 || *at + length > end ||
        block[*at + 1] != SETTINGS_STRING_DESCRIPTOR ||
        !core_decode_string(block + *at, length, text)) {
        return false;
    }
    *at += length;
    return true;
}

bool lib_read_settings_block(const unsigned char* block, size_t length,
                             struct fx2_eeprom_contents* description) {
    if (length < LIB_SETTINGS_LENGTH_KNOWN || lib_settings_block_length(block) != length) {
        return false;
    }
    const size_t strings_end = length - SETTINGS_CRC_LENGTH;
    const uint16_t crc = (uint16_t)(block[strings_end] | block[strings_end + 1] << 8);
    size_t at = SETTINGS_STRINGS;
    if (lib_settings_crc(block, strings_end) != crc ||
        !ReadString(block, strings_end, &at, description->serial) ||
        !ReadString(block, strings_end, &at, description->name) || at != strings_end) {
        description->serial[0] = '\0';
        description->name[0] = '\0';
        return false;
    }
    memcpy(description->power_on.levels, block + SETTINGS_LATCHES, SETTINGS_PORT_COUNT);
    memcpy(description->power_on.outputs, block + SETTINGS_DIRECTIONS, SETTINGS_PORT_COUNT);
    description->has_settings = 1;
    return true;
}
