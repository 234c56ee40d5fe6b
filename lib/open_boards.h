/* The boards the library has open, behind their handles, and the one road of every request the
 * library sends: to the board behind a handle, one at a time, its reply taken whole or as a
 * failure. */
#ifndef FX2_LIB_OPEN_BOARDS_H
#define FX2_LIB_OPEN_BOARDS_H

#include <stdbool.h>
#include <stdint.h>

#include "core/board.h"
#include "fx2control.h"
#include "lib/handle_table.h"
#include "protocol/board_protocol.h"

/* What the board offers beyond the window's three requests: not asked yet, or its
 * BOARD_OFFERS_ bits (0: a three-request board). Asked once per open, at the first call that
 * needs to know. */
enum lib_offers_state { LIB_OFFERS_UNASKED, LIB_OFFERS_KNOWN };

struct lib_board {
    struct core_board* core;
    /* Unplugged: nothing more is sent. */
    bool gone;
    enum lib_offers_state offers_state;
    uint16_t offers;
    /* Each port's pins whose direction the library knows (from the mode word it sent, the
     * directions it set, the state it read), and which of them are outputs. What another
     * program changes meanwhile is not seen until the next read of the state. */
    uint8_t directions_known[FX2_PORT_COUNT];
    uint8_t outputs[FX2_PORT_COUNT];
};

/* A board with its slot locked: the calls of one board take turns, and its close waits. */
struct lib_held_board {
    struct lib_board* board;
    struct lib_slot* slot;
};

/* Keeps an open board and returns its handle for the caller; closes it and returns NULL, with the
 * reason, when no handle could be had. */
fx2_board* lib_keep_board(struct core_board* opened);

/* Takes the board behind handle out of the table (after a call under way on it) and closes it. */
void lib_close_board(fx2_board* handle);

/* Locks the board behind handle for a call whose first request is first, or fails with the
 * reason naming that request: FX2_ERROR_INVALID_ARGUMENT (the board is not open, or was closed
 * while the call waited), FX2_ERROR_GONE (it was unplugged before). */
int lib_hold_board(fx2_board* handle, const struct core_setup* first, struct lib_held_board* held);
/* The same for a call that is no request of the board's own: doing names it ("describing the
 * board"). */
int lib_hold_board_doing(fx2_board* handle, const char* doing, struct lib_held_board* held);
void lib_release_board(struct lib_held_board* held);
/* Whether another call waits for the board behind handle just now. */
bool lib_board_awaited(fx2_board* handle);

/* The setup of each of the board's requests. */
struct core_setup lib_mode_request(unsigned word);
struct core_setup lib_write_request(unsigned port, unsigned value);
struct core_setup lib_read_request(unsigned port);
struct core_setup lib_features_request(void);
struct core_setup lib_change_pins_request(unsigned port);
struct core_setup lib_set_directions_request(unsigned port);
struct core_setup lib_read_state_request(void);
struct core_setup lib_eeprom_info_request(void);
struct core_setup lib_eeprom_read_request(unsigned address);
struct core_setup lib_eeprom_write_request(unsigned address);

/* One of the window's three requests on a held board: 0 and the reply in reply, or the failure
 * with its reason, a reply shorter than BOARD_REPLY_LENGTH among them (FX2_ERROR_IO). A board
 * found gone is marked so. */
int lib_request(struct lib_held_board* held, const struct core_setup* setup,
                unsigned char reply[BOARD_REPLY_LENGTH]);

/* Any request on a held board, its data stage length bytes of data, in the direction the setup
 * says: a reply of fewer bytes, or a board that takes fewer, is FX2_ERROR_IO, as lib_request. */
int lib_transfer(struct lib_held_board* held, const struct core_setup* setup, unsigned char* data,
                 uint16_t length);

/* Reads each of count ports once, in order, on a held board, into values (by port). */
int lib_read_ports(struct lib_held_board* held, const unsigned* ports, size_t count,
                   unsigned values[FX2_PORT_COUNT]);

#endif
