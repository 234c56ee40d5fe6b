#include "settings.h"

#include "eeprom.h"
#include "ports.h"
#include "protocol/boot_image.h"
#include "protocol/settings_block.h"
#include "protocol/state_layout.h"

/* A C2 image with more records than this (or whose records never end) holds no settings for
 * this firmware: the walk to its end must not hold the board's start up for long. */
#define MOST_RECORDS 255

static __xdata __at(STATE_STRINGS_ADDRESS)
uint8_t serial[STATE_STRING_ROOM];
static __xdata __at(STATE_STRINGS_ADDRESS + STATE_STRING_ROOM) uint8_t name[STATE_STRING_ROOM];
_Static_assert(STATE_STRINGS_ADDRESS % 2 == 0 && STATE_STRING_ROOM >= SETTINGS_STRING_MOST &&
                   STATE_STRINGS_ADDRESS + 2 * STATE_STRING_ROOM <= STATE_ADDRESS,
               "each string at an even address, below the state block");

static __xdata uint8_t head[SETTINGS_STRINGS];
static __xdata uint8_t stored_crc[SETTINGS_CRC_LENGTH];
static uint8_t taken;
static uint8_t has_serial;
static uint8_t has_name;
static uint16_t last; /* the part's last address */
static uint16_t crc;

/* count bytes (1 or more) from at on lie within the part's addresses. */
static uint8_t fits(uint16_t at, uint16_t count) { return at <= last && count - 1 <= last - at; }

static uint8_t read(uint16_t at, __xdata uint8_t* into, uint8_t count) {
    return fits(at, count) && eeprom_read(at, into, count);
}

/* A byte at a time rather than a bit: the lines wait for this before they take their levels.
 * For the polynomial 0x1021 the eight steps of a byte come to these shifts of its top 8 bits
 * folded with the byte. */
_Static_assert(SETTINGS_CRC_POLYNOMIAL == 0x1021, "the shifts below are this polynomial's");
static void add_to_crc(const __xdata uint8_t* bytes, uint8_t count) {
    uint8_t x;
    while (count-- != 0) {
        x = (uint8_t)(crc >> 8) ^ *bytes++;
        x ^= x >> 4;
        crc = (crc << 8) ^ ((uint16_t)x << 12) ^ ((uint16_t)x << 5) ^ x;
    }
}

/* Behind a C2 image's last record, behind a C0 image's header; 0 for a part that holds
 * neither. */
static uint16_t block_address(void) {
    uint16_t at = BOOT_IMAGE_HEADER_LENGTH;
    uint16_t next;
    uint8_t record;
    if (!read(0, head, BOOT_IMAGE_HEADER_LENGTH)) {
        return 0;
    }
    if (head[0] == BOOT_IMAGE_IDS) {
        return at;
    }
    if (head[0] != BOOT_IMAGE_LOAD) {
        return 0;
    }
    for (record = 0; record < MOST_RECORDS; ++record) {
        if (!read(at, head, BOOT_RECORD_HEADER_LENGTH)) {
            return 0;
        }
        next = at + BOOT_RECORD_HEADER_LENGTH +
               ((uint16_t)(head[0] & BOOT_RECORD_LENGTH_HIGH) << 8 | head[1]);
        if (next < at) {
            return 0;
        }
        at = next;
        if (head[0] & BOOT_RECORD_LAST) {
            return at;
        }
    }
    return 0;
}

/* A string descriptor, or the one byte 0 for none: how many bytes it takes on the part, 0 for
 * neither. */
static uint8_t read_string(uint16_t at, __xdata uint8_t* into) {
    uint8_t count;
    if (!read(at, into, 1)) {
        return 0;
    }
    count = into[0];
    if (count == SETTINGS_NO_STRING) {
        add_to_crc(into, 1);
        return 1;
    }
    if (count < 4 || count % 2 != 0 || count > SETTINGS_STRING_MOST || !read(at, into, count) ||
        into[1] != SETTINGS_STRING_DESCRIPTOR) {
        return 0;
    }
    add_to_crc(into, count);
    return count;
}

static uint8_t load(void) {
    uint16_t at = block_address();
    uint16_t length;
    uint8_t serial_size;
    uint8_t name_size;
    if (at == 0 || !read(at, head, SETTINGS_STRINGS)) {
        return 0;
    }
    length = head[SETTINGS_LENGTH] | (uint16_t)head[SETTINGS_LENGTH + 1] << 8;
    if (head[SETTINGS_MAGIC] != SETTINGS_MAGIC_0 || head[SETTINGS_MAGIC + 1] != SETTINGS_MAGIC_1 ||
        head[SETTINGS_MAGIC + 2] != SETTINGS_MAGIC_2 ||
        head[SETTINGS_MAGIC + 3] != SETTINGS_MAGIC_3 ||
        head[SETTINGS_VERSION_OFFSET] != SETTINGS_VERSION || length < SETTINGS_SHORTEST ||
        length > SETTINGS_LONGEST || !fits(at, length)) {
        return 0;
    }
    crc = SETTINGS_CRC_INITIAL;
    add_to_crc(head, SETTINGS_STRINGS);
    serial_size = read_string(at + SETTINGS_STRINGS, serial);
    name_size = serial_size == 0 ? 0 : read_string(at + SETTINGS_STRINGS + serial_size, name);
    if (name_size == 0 ||
        SETTINGS_STRINGS + serial_size + name_size + SETTINGS_CRC_LENGTH != length) {
        return 0;
    }
    if (!read(at + length - SETTINGS_CRC_LENGTH, stored_crc, SETTINGS_CRC_LENGTH) ||
        (stored_crc[0] | (uint16_t)stored_crc[1] << 8) != crc) {
        return 0;
    }
    has_serial = serial_size > 1;
    has_name = name_size > 1;
    return 1;
}

void settings_load(void) {
    eeprom_find();
    last = eeprom_address_bytes() == 2 ? 0xFFFF : 0x00FF;
    taken = eeprom_bus_address() != 0 && load();
    if (taken) {
        ports_power_on(head + SETTINGS_LATCHES, head + SETTINGS_DIRECTIONS);
    }
}

uint8_t settings_taken(void) { return taken; }

uint16_t settings_serial(void) { return has_serial ? (uint16_t)serial : 0; }

uint16_t settings_name(void) { return has_name ? (uint16_t)name : 0; }
