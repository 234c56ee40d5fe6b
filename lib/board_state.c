/* Reading the board for the lines: the state request where the board has it, the window's reads
 * where it has not, and the directions the library has seen. */
#include "lib/board_state.h"

#include <string.h>

#include "core/reasons.h"
#include "lib/board_offers.h"
#include "lib/lines.h"
#include "protocol/mode_word.h"

#define ALL_PINS 0xFFu

uint64_t lib_clock_ns(clockid_t clock) {
    struct timespec now = {0};
    clock_gettime(clock, &now);
    return (uint64_t)now.tv_sec * UINT64_C(1000000000) + (uint64_t)now.tv_nsec;
}

struct lib_moment lib_moment_now(void) {
    return (struct lib_moment){lib_clock_ns(CLOCK_MONOTONIC), lib_clock_ns(CLOCK_REALTIME)};
}

void lib_know_mode_word(struct lib_board* board, unsigned word) {
    for (unsigned port = 0; port < FX2_PORT_COUNT; ++port) {
        board->directions_known[port] = ALL_PINS;
        board->outputs[port] = MODE_PORT_IS_OUTPUT(word, port) ? ALL_PINS : 0;
    }
}

void lib_know_directions(struct lib_board* board, unsigned port, uint8_t mask, uint8_t outputs) {
    board->directions_known[port] |= mask;
    board->outputs[port] = (uint8_t)((board->outputs[port] & ~mask) | (outputs & mask));
}

void lib_forget_directions(struct lib_board* board, unsigned port, uint8_t mask) {
    board->directions_known[port] &= (uint8_t)~mask;
}

int lib_read_state(struct lib_held_board* held, struct fx2_board_state* state) {
    unsigned char reply[BOARD_STATE_LENGTH] = {0};
    const struct core_setup read = lib_read_state_request();
    const int code = lib_transfer(held, &read, reply, sizeof reply);
    if (code != FX2_OK) {
        return code;
    }
    memcpy(state->levels, reply + BOARD_STATE_LEVELS, FX2_PORT_COUNT);
    memcpy(state->latches, reply + BOARD_STATE_LATCHES, FX2_PORT_COUNT);
    memcpy(state->outputs, reply + BOARD_STATE_DIRECTIONS, FX2_PORT_COUNT);
    state->mode_word =
        (uint16_t)(reply[BOARD_STATE_MODE_WORD] | reply[BOARD_STATE_MODE_WORD + 1] << 8);
    for (unsigned port = 0; port < FX2_PORT_COUNT; ++port) {
        lib_know_directions(held->board, port, ALL_PINS, state->outputs[port]);
    }
    return FX2_OK;
}

int lib_read_levels(struct lib_held_board* held, const unsigned* ports, size_t count,
                    unsigned values[FX2_PORT_COUNT], struct lib_moment returned[FX2_PORT_COUNT]) {
    int whole = count > 1 ? lib_board_offers_all(held, BOARD_OFFERS_STATE) : 0;
    if (whole < 0) {
        return whole;
    }
    if (whole == 1) {
        struct fx2_board_state state;
        const int code = lib_read_state(held, &state);
        if (code != FX2_OK) {
            return code;
        }
        const struct lib_moment now = returned != NULL ? lib_moment_now() : (struct lib_moment){0};
        for (size_t i = 0; i < count; ++i) {
            values[ports[i]] = state.levels[ports[i]];
            if (returned != NULL) {
                returned[ports[i]] = now;
            }
        }
        return FX2_OK;
    }
    for (size_t i = 0; i < count; ++i) {
        const int code = lib_read_ports(held, &ports[i], 1, values);
        if (code != FX2_OK) {
            return code;
        }
        if (returned != NULL) {
            returned[ports[i]] = lib_moment_now();
        }
    }
    return FX2_OK;
}

static bool KnownInput(const struct lib_board* board, unsigned line) {
    const unsigned port = lib_port_of_line(line);
    const unsigned bit = lib_bit_of_line(line);
    return (board->directions_known[port] & bit) != 0 && (board->outputs[port] & bit) == 0;
}

static bool AllKnown(const struct lib_board* board, const unsigned* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if ((board->directions_known[lib_port_of_line(lines[i])] & lib_bit_of_line(lines[i])) ==
            0) {
            return false;
        }
    }
    return true;
}

int lib_check_outputs(struct lib_held_board* held, const unsigned* lines, size_t count,
                      const char* doing) {
    if (!AllKnown(held->board, lines, count)) {
        const int offered = lib_board_offers_all(held, BOARD_OFFERS_STATE);
        if (offered < 0) {
            return offered;
        }
        struct fx2_board_state state;
        const int code = offered == 1 ? lib_read_state(held, &state) : FX2_OK;
        if (code != FX2_OK) {
            return code;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (KnownInput(held->board, lines[i])) {
            char name[3];
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "line %s is an input: %s it would change no pin (make it an output "
                             "first)",
                             lib_line_name(lines[i], name), doing);
        }
    }
    return FX2_OK;
}
