/* What a board offers beyond the window's three requests, asked once per open, and the refusal
 * of a call that needs what it does not offer. */
#ifndef FX2_LIB_BOARD_OFFERS_H
#define FX2_LIB_BOARD_OFFERS_H

#include <stdint.h>

#include "lib/open_boards.h"

/* The BOARD_OFFERS_ bits of the held board in *offers, asking it the first time: a board that
 * stalls the question is a three-request board (0). 0, or the question's failure. */
int lib_board_offers(struct lib_held_board* held, uint16_t* offers);

/* Whether the held board offers all of the bits: 1, 0, or the question's failure. */
int lib_board_offers_all(struct lib_held_board* held, uint16_t bits);

/* 0 when the held board offers all of the bits; FX2_ERROR_NOT_OFFERED with the reason (logged)
 * naming the request that needs them and what is missing ("per-line directions") when it does
 * not; or the question's failure. */
int lib_need_offers(struct lib_held_board* held, uint16_t bits, const struct core_setup* request,
                    const char* missing);

#endif
