/* Version 2's own calls: each pin's direction set and read, and the whole board read at once.
 * Each is refused on a board whose firmware does not offer it. */
#include "core/reasons.h"
#include "fx2control.h"
#include "lib/board_offers.h"
#include "lib/board_state.h"
#include "lib/lines.h"
#include "lib/open_boards.h"

static const char kDirections[] = "per-line directions";
static const char kState[] = "reading the whole board at once";

static int SetPortDirections(struct lib_held_board* held, unsigned port, uint8_t mask,
                             uint8_t outputs) {
    unsigned char data[BOARD_SET_DIRECTIONS_LENGTH];
    data[BOARD_SET_DIRECTIONS_MASK] = mask;
    data[BOARD_SET_DIRECTIONS_OUTPUTS] = outputs;
    const struct core_setup setup = lib_set_directions_request(port);
    const int code = lib_transfer(held, &setup, data, sizeof data);
    if (code == FX2_OK) {
        lib_know_directions(held->board, port, mask, outputs);
    } else if (code != FX2_ERROR_REFUSED) {
        /* A request that failed on the way may have reached the board or not. */
        lib_forget_directions(held->board, port, mask);
    }
    return code;
}

static int SetDirections(struct lib_held_board* held, const unsigned* lines,
                         const unsigned* directions, size_t count) {
    unsigned ports[FX2_PORT_COUNT];
    const size_t port_count = lib_ports_of_lines(lines, count, ports);
    const struct core_setup first = lib_set_directions_request(ports[0]);
    int code = lib_need_offers(held, BOARD_OFFERS_DIRECTIONS, &first, kDirections);
    for (size_t p = 0; code == FX2_OK && p < port_count; ++p) {
        uint8_t mask = 0;
        uint8_t outputs = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t bit = (uint8_t)lib_bit_of_line(lines[i]);
            if (lib_port_of_line(lines[i]) == ports[p]) {
                mask |= bit;
                outputs |= directions[i] == FX2_DIRECTION_OUTPUT ? bit : 0;
            }
        }
        code = SetPortDirections(held, ports[p], mask, outputs);
    }
    return code;
}

int fx2_set_line_directions(fx2_board* board, const unsigned int* lines,
                            const unsigned int* directions, size_t count) {
    const int bad = lib_check_lines("fx2_set_line_directions", lines, count, true);
    if (bad != FX2_OK) {
        return bad;
    }
    if (directions == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_set_line_directions got NULL for the directions");
    }
    for (size_t i = 0; i < count; ++i) {
        if (directions[i] != FX2_DIRECTION_INPUT && directions[i] != FX2_DIRECTION_OUTPUT) {
            char name[3];
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "fx2_set_line_directions got the direction %u for %s: "
                             "FX2_DIRECTION_INPUT or FX2_DIRECTION_OUTPUT",
                             directions[i], lib_line_name(lines[i], name));
        }
    }
    const struct core_setup first = lib_set_directions_request(lib_port_of_line(lines[0]));
    struct lib_held_board held;
    int code = lib_hold_board(board, &first, &held);
    if (code != FX2_OK) {
        return code;
    }
    code = SetDirections(&held, lines, directions, count);
    lib_release_board(&held);
    return code;
}

/* The board's state, on a board that offers it. */
static int ReadState(fx2_board* board, struct fx2_board_state* state) {
    const struct core_setup read = lib_read_state_request();
    struct lib_held_board held;
    int code = lib_hold_board(board, &read, &held);
    if (code != FX2_OK) {
        return code;
    }
    code = lib_need_offers(&held, BOARD_OFFERS_STATE, &read, kState);
    if (code == FX2_OK) {
        code = lib_read_state(&held, state);
    }
    lib_release_board(&held);
    return code;
}

int fx2_read_state(fx2_board* board, struct fx2_board_state* state) {
    if (state == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_read_state got NULL for the state");
    }
    struct fx2_board_state read;
    const int code = ReadState(board, &read);
    if (code == FX2_OK) {
        *state = read;
    }
    return code;
}

int fx2_get_line_directions(fx2_board* board, const unsigned int* lines, size_t count,
                            unsigned int* directions) {
    const int bad = lib_check_lines("fx2_get_line_directions", lines, count, false);
    if (bad != FX2_OK) {
        return bad;
    }
    if (directions == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_get_line_directions got NULL for the directions");
    }
    struct fx2_board_state state;
    const int code = ReadState(board, &state);
    if (code != FX2_OK) {
        return code;
    }
    for (size_t i = 0; i < count; ++i) {
        directions[i] = (state.outputs[lib_port_of_line(lines[i])] & lib_bit_of_line(lines[i])) != 0
                            ? FX2_DIRECTION_OUTPUT
                            : FX2_DIRECTION_INPUT;
    }
    return FX2_OK;
}
