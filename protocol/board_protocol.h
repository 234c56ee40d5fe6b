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

/* Every request is a vendor request to the device as a whole whose data stage runs from the
 * board to the host, even the ones that only carry data to the board (their payload travels in
 * wValue): bmRequestType 0xC0 = direction 1 (to the host) << 7 | type 2 (vendor) << 5 |
 * recipient 0 (the device). */
#define BOARD_REQUEST_DIRECTION 1
#define BOARD_REQUEST_KIND 2
#define BOARD_REQUEST_RECIPIENT 0
#define BOARD_REQUEST_TYPE 0xC0

/* bRequest. 1 is not used. */
#define BOARD_MODE_REQUEST 0       /* wValue: the mode word (mode_word.h); wIndex: 0 */
#define BOARD_WRITE_PORT_REQUEST 2 /* wValue: the byte to put out; wIndex: the port */
#define BOARD_READ_PORT_REQUEST 3  /* wValue: 0; wIndex: the port */

/* Every request offers, and every answer fills, a data stage of this many bytes: for a read the
 * port's state low byte first, for the mode request the word low byte first, for a write 00 00. */
#define BOARD_REPLY_LENGTH 2

/* Ports, as wIndex names them. Only the low three bits of wIndex count: port 9 is port 1. */
#define BOARD_PORT_A 0
#define BOARD_PORT_B 1
#define BOARD_PORT_C 2
#define BOARD_PORT_D 3
#define BOARD_PORT_E 4
#define BOARD_PORT_COUNT 5
#define BOARD_PORT_INDEX_MASK 7

#endif
