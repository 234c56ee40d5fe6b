/* The board's vendor requests on endpoint 0, as the program sends them and the board answers
 * them: the one statement of their numbers, their request type, the length of their reply and
 * the ports they name. The program's board code, the firmware, the emulated board and the
 * end-to-end tests' log reader all read this file, so it is plain C: macros without casts or
 * suffixes, for sdcc and the host's C and C++ alike.
 *
 * What the board does with a request (its rules, replies and stalls) is written next to the
 * emulated board's model, which tests every implementation of the board against one table; what
 * the mode word's fields mean is in mode_word.h beside this file.
 *
 * Adding a request: its number here, then a method of UsbBoard that sends it, its effect in the
 * model and in the firmware, and steps for it in the conformance table.
 */
#ifndef FX2_CONTROL_BOARD_PROTOCOL_H
#define FX2_CONTROL_BOARD_PROTOCOL_H

/* The window's three requests are vendor requests to the device as a whole whose data stage runs
 * from the board to the host, even the ones that only carry data to the board (their payload
 * travels in wValue): bmRequestType 0xC0 = direction 1 (to the host) << 7 | type 2 (vendor) << 5 |
 * recipient 0 (the device). */
#define BOARD_REQUEST_DIRECTION 1
#define BOARD_REQUEST_KIND 2
#define BOARD_REQUEST_RECIPIENT 0
#define BOARD_REQUEST_TYPE 0xC0

/* bRequest. 1 is not used; 4 to 7 are version 2's, below; 8 and 0xA2 to 0xA9 the EEPROM's
 * (eeprom_protocol.h). */
#define BOARD_MODE_REQUEST 0       /* wValue: the mode word (mode_word.h); wIndex: 0 */
#define BOARD_WRITE_PORT_REQUEST 2 /* wValue: the byte to put out; wIndex: the port */
#define BOARD_READ_PORT_REQUEST 3  /* wValue: 0; wIndex: the port */

/* Each of the three offers, and each answer fills, a data stage of this many bytes: for a read
 * the port's level low byte first, for the mode request the word low byte first, for a write
 * 00 00. */
#define BOARD_REPLY_LENGTH 2

/* Ports, as wIndex names them. For the three, only the low three bits of wIndex count: port 9 is
 * port 1. */
#define BOARD_PORT_A 0
#define BOARD_PORT_B 1
#define BOARD_PORT_C 2
#define BOARD_PORT_D 3
#define BOARD_PORT_E 4
#define BOARD_PORT_COUNT 5
#define BOARD_PORT_INDEX_MASK 7

/* Version 2: requests of fx2-control's own firmware beyond the window's three, which a program
 * asks for only after the features request has said the board offers them. A board that stalls
 * the features request is a three-request board. Unlike the three above, these go in the
 * direction of their data: what goes to the board is an OUT request (bmRequestType 0x40) whose
 * data stage carries it, what comes back an IN request (0xC0). wIndex names a port exactly, 0 to
 * 4; any other value stalls, as does a wLength other than an OUT request's (or a data stage that
 * brings fewer bytes), or shorter than an IN request's reply. wValue is 0, and so is wIndex for
 * the features and state requests: other values are kept for later versions and stall. A
 * stalled request changes nothing.
 *
 * Directions: each pin is an input or an output on its own (the chip's output enables). The mode
 * word sets whole ports: receiving it makes every pin of a port whose field says output an
 * output and every other pin an input. BOARD_SET_DIRECTIONS_REQUEST changes single pins after
 * that, until the next mode word; the state request shows the result, with the last mode word
 * as it came. A pin that is an output drives its latch bit; an input's latch bit is kept for
 * when it becomes an output. A port's level (what BOARD_READ_PORT_REQUEST answers, and the
 * state's pins) is, pin by pin, the latch bit of an output and what is on an input. */
#define BOARD_REQUEST_TYPE_OUT 0x40 /* to the board: vendor request, the device */
#define BOARD_PROTOCOL_VERSION 2

/* IN, wValue 0, wIndex 0: BOARD_FEATURES_LENGTH bytes, the protocol's version, 0, then the
 * BOARD_OFFERS_ bits low byte first. BOARD_OFFERS_EEPROM: the firmware answers the EEPROM
 * requests of eeprom_protocol.h (whether a part is fitted, the info request tells). */
#define BOARD_FEATURES_REQUEST 4
#define BOARD_FEATURES_LENGTH 4
#define BOARD_OFFERS_CHANGE_PINS 0x0001
#define BOARD_OFFERS_DIRECTIONS 0x0002
#define BOARD_OFFERS_STATE 0x0004
#define BOARD_OFFERS_EEPROM 0x0008

/* OUT, wValue 0, wIndex the port, data: the set, clear and toggle masks. The latch becomes
 * ((latch AND NOT clear) OR set) XOR toggle, in one step that no other request can come between:
 * two programs changing different pins of one port never undo each other's change. */
#define BOARD_CHANGE_PINS_REQUEST 5
#define BOARD_CHANGE_PINS_LENGTH 3
#define BOARD_CHANGE_PINS_SET 0
#define BOARD_CHANGE_PINS_CLEAR 1
#define BOARD_CHANGE_PINS_TOGGLE 2

/* OUT, wValue 0, wIndex the port, data: the mask of pins to change, then their new directions
 * (a bit set: output). The output enables become (enables AND NOT mask) OR (directions AND
 * mask). */
#define BOARD_SET_DIRECTIONS_REQUEST 6
#define BOARD_SET_DIRECTIONS_LENGTH 2
#define BOARD_SET_DIRECTIONS_MASK 0
#define BOARD_SET_DIRECTIONS_OUTPUTS 1

/* IN, wValue 0, wIndex 0: the whole board at one moment, BOARD_STATE_LENGTH bytes: the levels of
 * ports A to E, their latches, their output enables (a bit set: output), then the last mode word
 * received, low byte first (0 after power-up). */
#define BOARD_READ_STATE_REQUEST 7
#define BOARD_STATE_LENGTH 17
#define BOARD_STATE_LEVELS 0
#define BOARD_STATE_LATCHES 5
#define BOARD_STATE_DIRECTIONS 10
#define BOARD_STATE_MODE_WORD 15

#endif
