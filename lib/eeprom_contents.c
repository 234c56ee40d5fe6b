/*
 * Walks a part's contents as the chip would at power-up and fills in a description of what it will
 * boot. Bytes are fetched through a reader callback, so the same walk serves a buffer in memory
 * and a part on a board. The first byte picks the path: blank, IDs only, or firmware whose records
 * are followed to the last one; the settings block is then looked for right behind an intact
 * image. Broken contents are a result and not a failure: the walk returns FX2_OK and leaves the
 * reason through core_fail.
 */
#include "lib/eeprom_contents.h"

#include <stdio.h>
#include <string.h>

#include "core/reasons.h"
#include "lib/intel_hex.h"
#include "lib/settings_block.h"
#include "protocol/boot_image.h"

/* Low byte first: 0x34 0x12 gives 0x1234. Record lengths and addresses are stored high byte first
   and must not go through here. */
static uint16_t Word(const unsigned char* bytes) { return (uint16_t)(bytes[0] | bytes[1] << 8); }

/* Callers set the reason with core_fail first; this only marks the description and lets the call
   succeed. */
static int Broken(struct fx2_eeprom_contents* description) {
    description->boot = FX2_BOOT_BROKEN;
    return FX2_OK;
}

/* The settings block at offset, if one our firmware takes is there. */
static int ReadSettings(lib_contents_reader read, void* source, size_t span, size_t offset,
                        struct fx2_eeprom_contents* description) {
    unsigned char block[SETTINGS_LONGEST];
    /* Too little room even for the bytes that tell a block's length means there are no settings,
       which is no failure. */
    if (offset + LIB_SETTINGS_LENGTH_KNOWN > span) {
        return FX2_OK;
    }
    int code = read(source, offset, block, LIB_SETTINGS_LENGTH_KNOWN);
    const size_t length = code == FX2_OK ? lib_settings_block_length(block) : 0;
    /* Two of these three cases return FX2_OK: a block that is not there, or that would run past
       the span, leaves the description as it was. */
    if (code != FX2_OK || length == 0 || offset + length > span) {
        return code;
    }
    code = read(source, offset + LIB_SETTINGS_LENGTH_KNOWN, block + LIB_SETTINGS_LENGTH_KNOWN,
                length - LIB_SETTINGS_LENGTH_KNOWN);
    /* Only a block that is accepted counts towards the length, which otherwise stays at the end of
       the boot image. */
    if (code == FX2_OK && lib_read_settings_block(block, length, description)) {
        description->length = offset + length;
    }
    return code;
}

/* The records from byte 8 on, up to the last, which must let the CPU run. */
static int WalkRecords(lib_contents_reader read, void* source, size_t span,
                       struct fx2_eeprom_contents* description) {
    size_t at = BOOT_IMAGE_HEADER_LENGTH;
    for (size_t number = 1;; ++number) {
        unsigned char header[BOOT_RECORD_HEADER_LENGTH];
        if (at + BOOT_RECORD_HEADER_LENGTH > span) {
            core_fail(FX2_OK, "record %zu, at byte %zu, runs past the end of the %zu bytes", number,
                      at, span);
            return Broken(description);
        }
        const int code = read(source, at, header, sizeof header);
        if (code != FX2_OK) {
            return code;
        }
        const size_t length = (size_t)((header[0] & BOOT_RECORD_LENGTH_HIGH) << 8 | header[1]);
        /* High byte first: 0xE6 0x00 gives 0xE600. */
        const uint32_t address = (uint32_t)(header[2] << 8 | header[3]);
        const size_t data = at + BOOT_RECORD_HEADER_LENGTH;
        if (length == 0 || data + length > span) {
            core_fail(FX2_OK, "record %zu, at byte %zu, %s", number, at,
                      length == 0 ? "holds no data" : "runs past the end of the contents");
            return Broken(description);
        }
        /* The last record is counted too, but its single byte for CPUCS is not added to loaded. */
        ++description->records;
        if ((header[0] & BOOT_RECORD_LAST) != 0) {
            /* One byte can be read whatever the record's length, since the test above let no empty
               record through. The test on the length comes afterwards. */
            unsigned char cpucs = 0xFF;
            const int read_cpucs = read(source, data, &cpucs, 1);
            if (read_cpucs != FX2_OK) {
                return read_cpucs;
            }
            /* Bit 0 of CPUCS holds the CPU in reset while it is set, so a value of 00 lets it run
               and 01 does not. */
            if (address != BOOT_CPUCS_ADDRESS || length != 1 || (cpucs & 0x01) != 0) {
                core_fail(FX2_OK,
                          "the last record, at byte %zu, does not let the CPU run (it writes %zu "
                          "bytes to 0x%04X, where the boot ROM wants 00 at CPUCS, 0xE600)",
                          at, length, (unsigned)address);
                return Broken(description);
            }
            description->boot = FX2_BOOT_FIRMWARE;
            description->length = data + length;
            return FX2_OK;
        }
        /* The end is exclusive: 0x100 bytes at 0x0000 are checked as 0x0000 to 0x0100 and reported
           as 0x0000 to 0x00FF. The last record never gets here, as its address is a register. */
        if (!lib_in_ram(address, address + (uint32_t)length)) {
            core_fail(FX2_OK,
                      "record %zu, at byte %zu, loads 0x%04X to 0x%04X, outside the chip's RAM",
                      number, at, (unsigned)address, (unsigned)(address + length - 1));
            return Broken(description);
        }
        /* Empty records were turned away above, so each round moves forward and the walk must end
           at the last record or at the span. */
        description->loaded += length;
        at = data + length;
    }
}

int lib_describe_contents(lib_contents_reader read, void* source, size_t span,
                          struct fx2_eeprom_contents* description) {
    /* Fields the walk does not reach stay zero; broken contents, for one, keep a length of 0. */
    memset(description, 0, sizeof *description);
    unsigned char header[BOOT_IMAGE_HEADER_LENGTH];
    /* One byte is enough to know a blank part, so no more is asked for yet. An empty span is blank
       without any read. */
    int code = span > 0 ? read(source, 0, header, 1) : FX2_OK;
    if (code != FX2_OK || span == 0 ||
        (header[0] != BOOT_IMAGE_IDS && header[0] != BOOT_IMAGE_LOAD)) {
        description->boot = FX2_BOOT_BLANK;
        return code;
    }
    if (span < BOOT_IMAGE_HEADER_LENGTH) {
        core_fail(FX2_OK, "the header is cut short: %zu of its %d bytes", span,
                  BOOT_IMAGE_HEADER_LENGTH);
        return Broken(description);
    }
    code = read(source, 1, header + 1, BOOT_IMAGE_HEADER_LENGTH - 1);
    if (code != FX2_OK) {
        return code;
    }
    description->vid = Word(header + BOOT_IMAGE_VID);
    description->pid = Word(header + BOOT_IMAGE_PID);
    description->did = Word(header + BOOT_IMAGE_DID);
    description->config = header[BOOT_IMAGE_CONFIG];
    if (header[0] == BOOT_IMAGE_IDS) {
        description->boot = FX2_BOOT_IDS;
        description->length = BOOT_IMAGE_HEADER_LENGTH;
    } else {
        /* The walk returns FX2_OK for a broken image as well, so boot has to be tested too before
           anything is looked for behind it. */
        code = WalkRecords(read, source, span, description);
        if (code != FX2_OK || description->boot == FX2_BOOT_BROKEN) {
            return code;
        }
    }
    return ReadSettings(read, source, span, description->length, description);
}

struct memory {
    const unsigned char* bytes;
};

/* Checks no bounds: the walk compares offset and count with the span before each read. */
static int ReadMemory(void* source, size_t offset, unsigned char* bytes, size_t count) {
    memcpy(bytes, ((const struct memory*)source)->bytes + offset, count);
    return FX2_OK;
}

int fx2_eeprom_describe(const unsigned char* contents, size_t length,
                        struct fx2_eeprom_contents* description) {
    /* NULL contents are accepted with a length of 0, because an empty span is never read; they are
       described as blank. */
    if (description == NULL || (contents == NULL && length > 0)) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_eeprom_describe got NULL for the contents or the description");
    }
    struct memory memory = {contents};
    return lib_describe_contents(ReadMemory, &memory, length, description);
}

int lib_check_image(const unsigned char* contents, size_t length, size_t part_size) {
    if (length > part_size) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "%zu bytes do not fit the board's EEPROM of %zu bytes", length, part_size);
    }
    if (length == part_size) {
        return FX2_OK; /* the whole part, whatever it holds: a backup put back */
    }
    if (length == 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "no boot image: no bytes at all");
    }
    struct fx2_eeprom_contents description;
    struct memory memory = {contents};
    /* The result can be ignored because ReadMemory has no way to fail; the verdict is in boot. */
    lib_describe_contents(ReadMemory, &memory, length, &description);
    if (description.boot == FX2_BOOT_IDS || description.boot == FX2_BOOT_FIRMWARE) {
        return FX2_OK;
    }
    if (description.boot == FX2_BOOT_BROKEN) {
        /* The reason is copied out before the next core_fail replaces it, and cut to half its size
           to leave room for the words in front. */
        char why[CORE_REASON_SIZE / 2];
        snprintf(why, sizeof why, "%s", core_last_reason());
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "no boot image: %s", why);
    }
    /* Only a blank verdict is left here, with at least one byte present, so contents[0] can be
       read. */
    return core_fail(
        FX2_ERROR_INVALID_ARGUMENT,
        "no boot image: its first byte is 0x%02X, neither 0xC0 nor 0xC2, and its "
        "%zu bytes are not the part's %zu, as a backup's are%s",
        contents[0], length, part_size,
        contents[0] == ':' ? " (an Intel HEX file is a firmware: flash writes one)" : "");
}
