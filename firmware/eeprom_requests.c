#include "eeprom_requests.h"

#include "eeprom.h"
#include "fx2_registers.h"
#include "protocol/board_protocol.h"
#include "protocol/eeprom_protocol.h"
#include "settings.h"

static uint8_t request_type;
static uint16_t value;
static uint16_t length;

static void stall(void) { EP0CS = EP0CS_HSNAK | EP0CS_STALL; }

/* EP0BUF holds count bytes, no more than wLength. */
static void reply(uint8_t count) {
    EP0BCH = 0;
    EP0BCL = count;
    EP0CS = EP0CS_HSNAK;
}

/* How far the part's addresses reach, less one. */
static uint16_t last_address(void) { return eeprom_address_bytes() == 2 ? 0xFFFF : 0x00FF; }

static uint8_t fits(void) {
    return eeprom_bus_address() != 0 && length != 0 && value <= last_address() &&
           length - 1 <= last_address() - value;
}

static void answer_read(void) {
    if (length > BOARD_EEPROM_READ_MOST || !eeprom_read(value, EP0BUF, (uint8_t)length)) {
        stall();
    } else {
        reply((uint8_t)length);
    }
}

/* A packet at a time, each written before the next is taken: the chip NAKs the host's next
 * packet until EP0 is armed again. A packet shorter than the data stage's rest ends it early: the
 * request is refused, that packet unwritten (those before it are). So is one the part did not
 * take, at once, ending the data stage. */
static void answer_write(void) {
    uint16_t address = value;
    uint16_t left = length;
    uint8_t expected;
    uint8_t count;
    while (left != 0) {
        expected = left < EP0BUF_SIZE ? (uint8_t)left : EP0BUF_SIZE;
        EP0BCL = 0;
        while (EP0CS & EP0CS_BUSY) {
        }
        count = EP0BCL;
        if (count != expected || !eeprom_write(address, EP0BUF, count)) {
            stall();
            return;
        }
        address += count;
        left -= count;
    }
    EP0CS = EP0CS_HSNAK;
}

static void answer_info(void) {
    uint8_t size = 0;
    uint8_t i;
    if (eeprom_bus_address() != 0) {
        size = eeprom_size_log2();
        if (size == 0) {
            stall();
            return;
        }
    }
    for (i = 0; i < BOARD_EEPROM_INFO_LENGTH; ++i) {
        EP0BUF[i] = 0;
    }
    if (size != 0) {
        EP0BUF[BOARD_EEPROM_INFO_BUS_ADDRESS] = eeprom_bus_address();
        EP0BUF[BOARD_EEPROM_INFO_ADDRESS_BYTES] = eeprom_address_bytes();
        EP0BUF[BOARD_EEPROM_INFO_SIZE] = size;
        EP0BUF[BOARD_EEPROM_INFO_PAGE] =
            eeprom_address_bytes() == 2 ? BOARD_EEPROM_TWO_BYTE_PAGE : BOARD_EEPROM_ONE_BYTE_PAGE;
        EP0BUF[BOARD_EEPROM_INFO_BOOT_ID] = eeprom_boot_id();
        EP0BUF[BOARD_EEPROM_INFO_FLAGS] = settings_taken() ? BOARD_EEPROM_TOOK_SETTINGS : 0;
    }
    reply(BOARD_EEPROM_INFO_LENGTH);
}

/* The width and info requests name no address: wValue and wIndex 0. */
static uint8_t asks_whole_board(uint8_t at_least) {
    return request_type == BOARD_REQUEST_TYPE && value == 0 && SETUPDAT[4] == 0 &&
           SETUPDAT[5] == 0 && length >= at_least;
}

uint8_t eeprom_requests_answer(void) {
    uint8_t request = SETUPDAT[1];
    request_type = SETUPDAT[0];
    value = SETUPDAT[2] | (uint16_t)SETUPDAT[3] << 8;
    length = SETUPDAT[6] | (uint16_t)SETUPDAT[7] << 8;
    if ((request_type != BOARD_REQUEST_TYPE && request_type != BOARD_REQUEST_TYPE_OUT) ||
        (request != BOARD_EEPROM_REQUEST && request != BOARD_EEPROM_WIDE_REQUEST &&
         request != BOARD_EEPROM_WIDTH_REQUEST && request != BOARD_EEPROM_INFO_REQUEST)) {
        return 0;
    }
    if (request == BOARD_EEPROM_WIDTH_REQUEST) {
        if (asks_whole_board(BOARD_EEPROM_WIDTH_LENGTH)) {
            EP0BUF[0] = eeprom_address_bytes() == 2;
            reply(BOARD_EEPROM_WIDTH_LENGTH);
        } else {
            stall();
        }
    } else if (request == BOARD_EEPROM_INFO_REQUEST) {
        if (asks_whole_board(BOARD_EEPROM_INFO_LENGTH)) {
            answer_info();
        } else {
            stall();
        }
    } else if (SETUPDAT[4] != 0 || SETUPDAT[5] != 0 || !fits() ||
               (request == BOARD_EEPROM_WIDE_REQUEST && eeprom_address_bytes() != 2)) {
        stall();
    } else if (request_type == BOARD_REQUEST_TYPE) {
        answer_read();
    } else {
        answer_write();
    }
    return 1;
}
