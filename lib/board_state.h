/* The board as the library reads it: its lines' levels in as few requests as the board allows,
 * the whole board's state in one, and what the library knows of its pins' directions. */
#ifndef FX2_LIB_BOARD_STATE_H
#define FX2_LIB_BOARD_STATE_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "fx2control.h"
#include "lib/open_boards.h"

/* The clock's time now, in nanoseconds. */
uint64_t lib_clock_ns(clockid_t clock);

/* When one read returned, on both clocks an edge carries. */
struct lib_moment {
    uint64_t monotonic;
    uint64_t realtime;
};
struct lib_moment lib_moment_now(void);

/* Reads the whole held board (it must offer the state) into *state: 0, or the failure. What it
 * says of the directions is known from now on. */
int lib_read_state(struct lib_held_board* held, struct fx2_board_state* state);

/* Reads the levels of count ports (each once) on a held board into values (by port), in one
 * request where it can be: one port's read, or the board's state where the board offers it;
 * else one read of each port, in order. returned, when not NULL, gets (by port) the moment the
 * read that brought its level returned. */
int lib_read_levels(struct lib_held_board* held, const unsigned* ports, size_t count,
                    unsigned values[FX2_PORT_COUNT], struct lib_moment returned[FX2_PORT_COUNT]);

/* What the library knows of the directions: all of them after a mode word reached the board;
 * the pins of mask after a change of them; none of the pins of mask after a change that may or
 * may not have reached the board. */
void lib_know_mode_word(struct lib_board* board, unsigned word);
void lib_know_directions(struct lib_board* board, unsigned port, uint8_t mask, uint8_t outputs);
void lib_forget_directions(struct lib_board* board, unsigned port, uint8_t mask);

/* 0 when none of the count lines is known to be an input, after reading the state where the
 * library knows too little and the board offers it; FX2_ERROR_INVALID_ARGUMENT naming the first
 * input ("line A3 is an input: setting it ...", doing is "setting" or "toggling"); or the read's
 * failure. */
int lib_check_outputs(struct lib_held_board* held, const unsigned* lines, size_t count,
                      const char* doing);

#endif
