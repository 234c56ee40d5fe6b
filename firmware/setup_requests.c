#include "setup_requests.h"

#include "descriptors.h"
#include "eeprom_requests.h"
#include "fx2_registers.h"
#include "ports.h"
#ifdef FX2_TEST_BUILD
#include "test_requests.h"
#endif

/* Standard requests, by bmRequestType (direction and recipient) and bRequest. */
#define TO_DEVICE 0x00
#define TO_INTERFACE 0x01
#define FROM_DEVICE 0x80
#define FROM_INTERFACE 0x81
#define FROM_ENDPOINT 0x82
#define GET_STATUS 0
#define SET_ADDRESS 5
#define GET_DESCRIPTOR 6
#define GET_CONFIGURATION 8
#define SET_CONFIGURATION 9
#define GET_INTERFACE 10
#define SET_INTERFACE 11

static uint8_t request_type;
static uint8_t request;
static uint16_t value;
static uint16_t index;
static uint16_t length;
static uint8_t configuration;

/* Each answer ends with exactly one write of EP0CS: it releases the status stage. */
static void stall(void) { EP0CS = EP0CS_HSNAK | EP0CS_STALL; }

static void acknowledge(void) { EP0CS = EP0CS_HSNAK; }

/* EP0BUF holds `count` bytes; the host gets as many as it asked for at most. */
static void reply(uint8_t count) {
    if (length != 0) {
        EP0BCH = 0;
        EP0BCL = length < count ? (uint8_t)length : count;
    }
    acknowledge();
}

static void reply_byte(uint8_t byte) {
    EP0BUF[0] = byte;
    reply(1);
}

static void reply_word(uint8_t low, uint8_t high) {
    EP0BUF[0] = low;
    EP0BUF[1] = high;
    reply(2);
}

/* What version 2 offers: every request of it, the EEPROM's among them. */
#define OFFERS \
    (BOARD_OFFERS_CHANGE_PINS | BOARD_OFFERS_DIRECTIONS | BOARD_OFFERS_STATE | BOARD_OFFERS_EEPROM)

/* Version 2's requests go in the direction of their data, keep wValue 0 and name a port by
 * wIndex exactly, or none by wIndex 0. */
static uint8_t well_formed(uint8_t type, uint8_t names_port) {
    return request_type == type && value == 0 && (names_port ? index < PORT_COUNT : index == 0);
}

/* A request that changes the board: well formed, and its data stage exactly `count` bytes, which
 * are then in EP0BUF. The chip NAKs the host's data until EP0 is armed by a write of EP0BCL, and
 * the bytes are in once BUSY clears; a request refused before that is stalled with its data. */
static uint8_t took_data(uint8_t count) {
    if (!well_formed(BOARD_REQUEST_TYPE_OUT, 1) || length != count) {
        return 0;
    }
    EP0BCL = 0;
    while (EP0CS & EP0CS_BUSY) {
    }
    return EP0BCL == count;
}

static void answer_version_2(void) {
    uint8_t port = (uint8_t)index;
    if (request == BOARD_FEATURES_REQUEST && well_formed(BOARD_REQUEST_TYPE, 0) &&
        length >= BOARD_FEATURES_LENGTH) {
        EP0BUF[0] = BOARD_PROTOCOL_VERSION;
        EP0BUF[1] = 0;
        EP0BUF[2] = (uint8_t)OFFERS;
        EP0BUF[3] = (uint8_t)(OFFERS >> 8);
        reply(BOARD_FEATURES_LENGTH);
    } else if (request == BOARD_READ_STATE_REQUEST && well_formed(BOARD_REQUEST_TYPE, 0) &&
               length >= BOARD_STATE_LENGTH) {
        ports_read_state(EP0BUF);
        reply(BOARD_STATE_LENGTH);
    } else if (request == BOARD_CHANGE_PINS_REQUEST && took_data(BOARD_CHANGE_PINS_LENGTH)) {
        ports_change(port, EP0BUF[BOARD_CHANGE_PINS_SET], EP0BUF[BOARD_CHANGE_PINS_CLEAR],
                     EP0BUF[BOARD_CHANGE_PINS_TOGGLE]);
        acknowledge();
    } else if (request == BOARD_SET_DIRECTIONS_REQUEST && took_data(BOARD_SET_DIRECTIONS_LENGTH)) {
        ports_set_directions(port, EP0BUF[BOARD_SET_DIRECTIONS_MASK],
                             EP0BUF[BOARD_SET_DIRECTIONS_OUTPUTS]);
        acknowledge();
    } else {
        stall();
    }
}

/* The window's three: every one reads, and takes its port from wIndex's low bits. */
static void answer_vendor(void) {
    uint8_t port = (uint8_t)(index & BOARD_PORT_INDEX_MASK);
    if (request >= BOARD_FEATURES_REQUEST) {
        answer_version_2();
    } else if (request_type != BOARD_REQUEST_TYPE || length < BOARD_REPLY_LENGTH) {
        stall();
    } else if (request == BOARD_MODE_REQUEST) {
        ports_set_mode(value);
        reply_word((uint8_t)value, (uint8_t)(value >> 8));
    } else if ((request != BOARD_WRITE_PORT_REQUEST && request != BOARD_READ_PORT_REQUEST) ||
               port >= PORT_COUNT) {
        stall();
    } else if (request == BOARD_WRITE_PORT_REQUEST) {
        ports_write(port, (uint8_t)value);
        reply_word(0, 0);
    } else {
        reply_word(ports_read(port), 0);
    }
}

/* Endpoint 0 is the only endpoint, and interface 0 the only interface. */
static void answer_status(void) {
    if ((request_type == FROM_DEVICE) || (request_type == FROM_INTERFACE && index == 0) ||
        (request_type == FROM_ENDPOINT && (index & 0x7F) == 0)) {
        reply_word(0, 0); /* bus-powered, no remote wake-up, not halted */
    } else {
        stall();
    }
}

static void answer_descriptor(void) {
    uint16_t pointed = descriptors_pointer((uint8_t)(value >> 8), (uint8_t)value);
    uint8_t count;
    if (pointed != 0) {
        /* The chip sends it, no more than wLength, once SUDPTRL is written. */
        if (length != 0) {
            SUDPTRH = (uint8_t)(pointed >> 8);
            SUDPTRL = (uint8_t)pointed;
        }
        acknowledge();
        return;
    }
    count = descriptors_load((uint8_t)(value >> 8), (uint8_t)value);
    if (count == 0) {
        stall();
    } else {
        reply(count);
    }
}

static void answer_standard(void) {
    if (request == GET_STATUS) {
        answer_status();
    } else if (request_type == FROM_DEVICE && request == GET_DESCRIPTOR) {
        answer_descriptor();
    } else if (request_type == FROM_DEVICE && request == GET_CONFIGURATION) {
        reply_byte(configuration);
    } else if (request_type == TO_DEVICE && request == SET_CONFIGURATION && value <= 1) {
        configuration = (uint8_t)value;
        acknowledge();
    } else if (request_type == FROM_INTERFACE && request == GET_INTERFACE && index == 0) {
        reply_byte(0);
    } else if (request_type == TO_INTERFACE && request == SET_INTERFACE && index == 0 &&
               value == 0) {
        acknowledge();
    } else if (request_type == TO_DEVICE && request == SET_ADDRESS) {
        acknowledge(); /* the core takes the address itself */
    } else {
        stall();
    }
}

void setup_requests_bus_reset(void) { configuration = 0; }

void setup_requests_poll(void) {
    uint8_t pending = USBIRQ;
    if (pending & USBIRQ_URES) {
        USBIRQ = USBIRQ_URES;
        setup_requests_bus_reset();
    }
    if (pending & USBIRQ_SUDAV) {
        USBIRQ = USBIRQ_SUDAV;
        setup_requests_answer();
    }
}

void setup_requests_answer(void) {
    request_type = SETUPDAT[0];
    request = SETUPDAT[1];
    value = SETUPDAT[2] | (uint16_t)SETUPDAT[3] << 8;
    index = SETUPDAT[4] | (uint16_t)SETUPDAT[5] << 8;
    length = SETUPDAT[6] | (uint16_t)SETUPDAT[7] << 8;
#ifdef FX2_TEST_BUILD
    if (test_requests_answer()) {
        return;
    }
#endif
    if (eeprom_requests_answer()) {
        return;
    }
    if (request_type == BOARD_REQUEST_TYPE || request_type == BOARD_REQUEST_TYPE_OUT) {
        answer_vendor();
    } else if ((request_type & 0x60) == 0) {
        answer_standard();
    } else {
        stall();
    }
}
