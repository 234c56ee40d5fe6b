#include "eeprom.h"

#include "fx2_registers.h"
#include "i2c.h"
#include "protocol/boot_image.h"
#include "protocol/eeprom_protocol.h"

/* After a page write the part answers no address until its write cycle is over (5 ms at most):
 * this many tries take longer than that at either bus speed. */
#define POLLS 250
#define SIZE_PROBE_BYTES 8

static uint8_t bus_address;
static uint8_t wide; /* two address bytes */
static uint8_t boot_id;
static uint8_t size_log2;

static __xdata uint8_t at_start[SIZE_PROBE_BYTES];
static __xdata uint8_t elsewhere[SIZE_PROBE_BYTES];

static uint8_t answers(uint8_t address) {
    uint8_t answered = i2c_start(address << 1);
    i2c_stop();
    return answered;
}

void eeprom_find(void) {
    boot_id = (I2CS & I2CS_ID_MASK) >> I2CS_ID_SHIFT;
    wide = 0;
    bus_address = 0;
    if (answers(BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS)) {
        bus_address = BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS;
    } else if (answers(BOARD_EEPROM_TWO_BYTE_BUS_ADDRESS)) {
        bus_address = BOARD_EEPROM_TWO_BYTE_BUS_ADDRESS;
        wide = 1;
    }
}

uint8_t eeprom_bus_address(void) { return bus_address; }

uint8_t eeprom_address_bytes(void) { return bus_address == 0 ? 0 : wide ? 2 : 1; }

uint8_t eeprom_boot_id(void) { return boot_id; }

/* A write's START and the part's address bytes: the part's pointer set. */
static uint8_t addressed(uint16_t address) {
    return i2c_start(bus_address << 1) && (!wide || i2c_send(address >> 8)) &&
           i2c_send((uint8_t)address);
}

uint8_t eeprom_read(uint16_t address, __xdata uint8_t* into, uint8_t count) {
    /* The repeated START turns the write of the address into the read. */
    if (!addressed(address) || !i2c_start(bus_address << 1 | 1)) {
        i2c_stop();
        return 0;
    }
    return i2c_receive(into, count);
}

static uint8_t write_page(uint16_t address, const __xdata uint8_t* from, uint8_t count) {
    uint8_t i;
    uint8_t taken = addressed(address);
    for (i = 0; taken && i < count; ++i) {
        taken = i2c_send(from[i]);
    }
    i2c_stop();
    if (!taken) {
        return 0;
    }
    for (i = 0; i < POLLS; ++i) {
        if (answers(bus_address)) {
            return 1;
        }
    }
    return 0;
}

/* Never past the end of one of the smallest pages of the kind: a part's page wraps there. */
uint8_t eeprom_write(uint16_t address, const __xdata uint8_t* from, uint8_t count) {
    uint8_t page = wide ? BOARD_EEPROM_TWO_BYTE_PAGE : BOARD_EEPROM_ONE_BYTE_PAGE;
    uint8_t part;
    while (count != 0) {
        part = page - ((uint8_t)address & (page - 1));
        if (part > count) {
            part = count;
        }
        if (!write_page(address, from, part)) {
            return 0;
        }
        address += part;
        from += part;
        count -= part;
    }
    return 1;
}

static uint8_t same_as_at_start(void) {
    uint8_t i;
    for (i = 0; i < SIZE_PROBE_BYTES; ++i) {
        if (elsewhere[i] != at_start[i]) {
            return 0;
        }
    }
    return 1;
}

/* A smaller part's addresses wrap to 0: where the bytes at 0 show again tells the size. A boot
 * image's header is told by its bytes; bytes that repeat without one (a blank part) by byte 0
 * written for a moment, to a value that boots nothing as the one it replaces. */
static uint8_t find_size(void) {
    uint8_t first = wide ? 12 : 4;
    uint8_t largest = wide ? 16 : 8;
    uint8_t log2;
    uint8_t repeats = 0;
    uint8_t marker;
    uint8_t size = largest;
    if (!eeprom_read(0, at_start, SIZE_PROBE_BYTES)) {
        return 0;
    }
    for (log2 = first; log2 < largest; ++log2) {
        if (!eeprom_read((uint16_t)1 << log2, elsewhere, SIZE_PROBE_BYTES)) {
            return 0;
        }
        if (same_as_at_start()) {
            repeats |= 1 << (log2 - first);
        }
    }
    for (log2 = first; repeats != 0 && !(repeats & 1); ++log2) {
        repeats >>= 1;
    }
    if (repeats == 0 || at_start[0] == BOOT_IMAGE_IDS || at_start[0] == BOOT_IMAGE_LOAD) {
        return repeats == 0 ? largest : log2;
    }
    marker = at_start[0] == 0x00 ? 0xFF : 0x00;
    elsewhere[0] = marker;
    if (!eeprom_write(0, elsewhere, 1)) {
        return 0;
    }
    for (; repeats != 0; repeats >>= 1, ++log2) {
        if (!(repeats & 1)) {
            continue;
        }
        if (!eeprom_read((uint16_t)1 << log2, elsewhere, 1)) {
            return 0;
        }
        if (elsewhere[0] == marker) {
            size = log2;
            break;
        }
    }
    return eeprom_write(0, at_start, 1) ? size : 0;
}

uint8_t eeprom_size_log2(void) {
    if (size_log2 == 0) {
        size_log2 = find_size();
    }
    return size_log2;
}
