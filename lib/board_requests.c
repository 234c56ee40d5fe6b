/* The window's three requests, on a board the library has open. */
#include "core/reasons.h"
#include "fx2control.h"
#include "lib/board_state.h"
#include "lib/open_boards.h"
#include "protocol/mode_word.h"

/* Checks what every request takes; 0 or the failure, said. */
static int CheckPort(unsigned port) {
    if (port < FX2_PORT_COUNT) {
        return FX2_OK;
    }
    return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                     "port %u does not exist: ports are 0 to 4 (A to E)", port);
}

/* One request on its own, with the board to itself. */
static int OneRequest(fx2_board* board, const struct core_setup* setup,
                      unsigned char reply[BOARD_REPLY_LENGTH]) {
    struct lib_held_board held;
    const int code = lib_hold_board(board, setup, &held);
    if (code != FX2_OK) {
        return code;
    }
    const int sent = lib_request(&held, setup, reply);
    lib_release_board(&held);
    return sent;
}

int fx2_set_mode(fx2_board* board, unsigned int word) {
    if (word > 0xFFFF || (word & MODE_ALWAYS_CLEAR) != 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "0x%04X is no mode word: 0 to 0xFFFF with bit 13 clear", word);
    }
    unsigned char reply[BOARD_REPLY_LENGTH];
    const struct core_setup setup = lib_mode_request(word);
    struct lib_held_board held;
    const int code = lib_hold_board(board, &setup, &held);
    if (code != FX2_OK) {
        return code;
    }
    const int sent = lib_request(&held, &setup, reply);
    /* The word sets every pin's direction; one that failed on the way may have reached the
     * board or not, and one the board refused changed nothing. */
    if (sent == FX2_OK) {
        lib_know_mode_word(held.board, word);
    } else if (sent != FX2_ERROR_REFUSED) {
        for (unsigned port = 0; port < FX2_PORT_COUNT; ++port) {
            lib_forget_directions(held.board, port, 0xFF);
        }
    }
    lib_release_board(&held);
    return sent;
}

int fx2_write_port(fx2_board* board, unsigned int port, unsigned int value) {
    const int bad = CheckPort(port);
    if (bad != FX2_OK) {
        return bad;
    }
    if (value > 0xFF) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%u is no byte: a port takes 0 to 255", value);
    }
    unsigned char reply[BOARD_REPLY_LENGTH];
    const struct core_setup setup = lib_write_request(port, value);
    return OneRequest(board, &setup, reply);
}

int fx2_read_port(fx2_board* board, unsigned int port, unsigned int* value) {
    const int bad = CheckPort(port);
    if (bad != FX2_OK) {
        return bad;
    }
    if (value == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_read_port got NULL for the value");
    }
    unsigned char reply[BOARD_REPLY_LENGTH];
    const struct core_setup setup = lib_read_request(port);
    const int code = OneRequest(board, &setup, reply);
    if (code == FX2_OK) {
        *value = (unsigned)(reply[1] * 256 + reply[0]);
    }
    return code;
}
