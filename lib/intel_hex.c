#include "lib/intel_hex.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/reasons.h"
#include "fx2control.h"

#define DATA_RECORD 0x00
#define END_RECORD 0x01
#define SEGMENT_ADDRESS_RECORD 0x02
#define START_SEGMENT_RECORD 0x03
#define LINEAR_ADDRESS_RECORD 0x04
#define START_LINEAR_RECORD 0x05
/* A record's length byte, two address bytes, its type and its checksum. */
#define RECORD_FRAME 5
#define LONGEST_RECORD (255 + RECORD_FRAME)

bool lib_in_ram(uint32_t first, uint32_t end) {
    return first < end &&
           (end <= LIB_RAM_END || (first >= LIB_DATA_RAM_FIRST && end <= LIB_DATA_RAM_END));
}

static int Digit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

/* The hexadecimal digits of a line into bytes; the count, or -1 when they are not whole bytes. */
static int HexBytes(const char* digits, size_t length, unsigned char* bytes, size_t room) {
    if (length % 2 != 0 || length / 2 > room) {
        return -1;
    }
    for (size_t i = 0; i < length; i += 2) {
        const int high = Digit(digits[i]);
        const int low = Digit(digits[i + 1]);
        if (high < 0 || low < 0) {
            return -1;
        }
        bytes[i / 2] = (unsigned char)(high << 4 | low);
    }
    return (int)(length / 2);
}

struct line_place {
    const char* shown;
    unsigned number;
};

static int Bad(struct line_place at, const char* reason) {
    return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s:%u: %s", at.shown, at.number, reason);
}

struct reading {
    struct lib_firmware* firmware;
    uint32_t upper; /* from the extended address records */
    bool ended;
    bool any_data;
};

static int TakeData(struct reading* reading, struct line_place at, uint32_t first,
                    const unsigned char* data, size_t count) {
    char reason[200];
    const uint32_t end = first + (uint32_t)count;
    if (!lib_in_ram(first, end)) {
        snprintf(reason, sizeof reason,
                 "data at 0x%04X to 0x%04X lies outside the chip's RAM (0x0000 to 0x%04X, "
                 "0x%04X to 0x%04X)",
                 (unsigned)first, (unsigned)(end - 1), LIB_RAM_END - 1, LIB_DATA_RAM_FIRST,
                 LIB_DATA_RAM_END - 1);
        return Bad(at, reason);
    }
    for (size_t i = 0; i < count; ++i) {
        if (reading->firmware->given[first + i]) {
            snprintf(reason, sizeof reason, "the byte at 0x%04X is given a second time",
                     (unsigned)(first + i));
            return Bad(at, reason);
        }
        reading->firmware->given[first + i] = 1;
        reading->firmware->bytes[first + i] = data[i];
    }
    reading->any_data = true;
    return FX2_OK;
}

static int TakeRecord(struct reading* reading, struct line_place at, const char* line,
                      size_t length) {
    char reason[200];
    if (reading->ended) {
        return Bad(at, "a record after the end-of-file record");
    }
    unsigned char bytes[LONGEST_RECORD];
    const int count = line[0] == ':' ? HexBytes(line + 1, length - 1, bytes, sizeof bytes) : -1;
    if (line[0] != ':') {
        return Bad(at, "not an Intel HEX record (it does not start with ':')");
    }
    if (count < RECORD_FRAME) {
        return Bad(at, "not an Intel HEX record (not whole hexadecimal bytes)");
    }
    if (count != bytes[0] + RECORD_FRAME) {
        snprintf(reason, sizeof reason, "the record announces %u data bytes but holds %d", bytes[0],
                 count - RECORD_FRAME);
        return Bad(at, reason);
    }
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += bytes[i];
    }
    if (sum % 256 != 0) {
        snprintf(reason, sizeof reason, "bad checksum 0x%02X (the record wants 0x%02X)",
                 bytes[count - 1], (256 - (sum - bytes[count - 1]) % 256) % 256);
        return Bad(at, reason);
    }
    const uint32_t address = (uint32_t)(bytes[1] << 8 | bytes[2]);
    const unsigned char* data = bytes + 4;
    const size_t data_count = bytes[0];
    switch (bytes[3]) {
        case DATA_RECORD:
            return data_count == 0
                       ? FX2_OK
                       : TakeData(reading, at, reading->upper + address, data, data_count);
        case END_RECORD:
            reading->ended = true;
            return FX2_OK;
        case SEGMENT_ADDRESS_RECORD:
        case LINEAR_ADDRESS_RECORD:
            if (data_count != 2) {
                return Bad(at, "an address record holds 2 bytes");
            }
            reading->upper = (uint32_t)(data[0] << 8 | data[1])
                             << (bytes[3] == SEGMENT_ADDRESS_RECORD ? 4 : 16);
            return FX2_OK;
        case START_SEGMENT_RECORD:
        case START_LINEAR_RECORD:
            return FX2_OK; /* the chip starts at 0 whatever the file says */
        default:
            snprintf(reason, sizeof reason, "unknown record type 0x%02X", bytes[3]);
            return Bad(at, reason);
    }
}

static bool IsTrailing(char c) { return c == '\r' || c == ' ' || c == '\t'; }

int lib_parse_intel_hex(const char* text, size_t length, const char* shown,
                        struct lib_firmware* firmware) {
    firmware->bytes = calloc(2, LIB_MEMORY_SIZE);
    if (firmware->bytes == NULL) {
        firmware->given = NULL;
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for the firmware %s", shown);
    }
    firmware->given = firmware->bytes + LIB_MEMORY_SIZE;
    struct reading reading = {.firmware = firmware};
    size_t start = 0;
    int code = FX2_OK;
    for (unsigned number = 1; code == FX2_OK && start < length; ++number) {
        const char* newline = memchr(text + start, '\n', length - start);
        const size_t end = newline != NULL ? (size_t)(newline - text) : length;
        size_t line_length = end - start;
        while (line_length > 0 && IsTrailing(text[start + line_length - 1])) {
            --line_length;
        }
        if (line_length > 0) {
            code =
                TakeRecord(&reading, (struct line_place){shown, number}, text + start, line_length);
        }
        start = end + 1;
    }
    if (code == FX2_OK && !reading.ended) {
        code = core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "%s: no end-of-file record: no Intel HEX file, or one cut short", shown);
    } else if (code == FX2_OK && !reading.any_data) {
        code = core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s: the firmware holds no data", shown);
    }
    if (code != FX2_OK) {
        lib_free_firmware(firmware);
    }
    return code;
}

void lib_free_firmware(struct lib_firmware* firmware) {
    free(firmware->bytes);
    firmware->bytes = NULL;
    firmware->given = NULL;
}
