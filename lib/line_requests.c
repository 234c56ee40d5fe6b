/* One pin at a time: lines' levels read in as few requests as the board allows, and lines set or
 * flipped, the ports' other pins kept: on the board in one step per port where its firmware
 * offers it, else by a read and a write of each port with the board held. */
#include "core/reasons.h"
#include "fx2control.h"
#include "lib/board_offers.h"
#include "lib/board_state.h"
#include "lib/lines.h"
#include "lib/open_boards.h"
#include "protocol/mode_word.h"

/* A port's value as the lines see it: the board answers the byte in the reply's low half. */
#define PORT_BITS 0xFFu

/* What set and toggle do to the lines of one port. */
struct change {
    const unsigned* lines;
    const unsigned* levels; /* NULL: toggle */
    size_t count;
    const char* doing; /* "setting", "toggling" */
};

/* The masks of the board's change of one port's pins. */
struct pin_masks {
    unsigned set;
    unsigned clear;
    unsigned toggle;
};

static struct pin_masks MasksOf(const struct change* change, unsigned port) {
    struct pin_masks masks = {0, 0, 0};
    for (size_t i = 0; i < change->count; ++i) {
        const unsigned line = change->lines[i];
        if (lib_port_of_line(line) != port) {
            continue;
        }
        if (change->levels == NULL) {
            masks.toggle |= lib_bit_of_line(line);
        } else if (change->levels[i] != 0) {
            masks.set |= lib_bit_of_line(line);
        } else {
            masks.clear |= lib_bit_of_line(line);
        }
    }
    return masks;
}

/* As the board applies the masks, for a board that cannot. */
static unsigned Changed(struct pin_masks masks, unsigned value) {
    return ((value & ~masks.clear) | masks.set) ^ masks.toggle;
}

static int ChangeOnTheBoard(struct lib_held_board* held, const struct change* change,
                            const unsigned* ports, size_t port_count) {
    for (size_t i = 0; i < port_count; ++i) {
        const struct pin_masks masks = MasksOf(change, ports[i]);
        unsigned char data[BOARD_CHANGE_PINS_LENGTH];
        data[BOARD_CHANGE_PINS_SET] = (unsigned char)masks.set;
        data[BOARD_CHANGE_PINS_CLEAR] = (unsigned char)masks.clear;
        data[BOARD_CHANGE_PINS_TOGGLE] = (unsigned char)masks.toggle;
        const struct core_setup setup = lib_change_pins_request(ports[i]);
        const int code = lib_transfer(held, &setup, data, sizeof data);
        if (code != FX2_OK) {
            return code;
        }
    }
    return FX2_OK;
}

/* The whole of it with the board held: a port read and written meanwhile by another thread
 * would lose that thread's write. */
static int ReadAndWrite(struct lib_held_board* held, const struct change* change,
                        const unsigned* ports, size_t port_count) {
    for (size_t i = 0; i < port_count; ++i) {
        unsigned char reply[BOARD_REPLY_LENGTH] = {0};
        const struct core_setup read = lib_read_request(ports[i]);
        int code = lib_request(held, &read, reply);
        if (code == FX2_OK) {
            const struct core_setup write = lib_write_request(
                ports[i], Changed(MasksOf(change, ports[i]), reply[0] & PORT_BITS));
            code = lib_request(held, &write, reply);
        }
        if (code != FX2_OK) {
            return code;
        }
    }
    return FX2_OK;
}

static int ChangeLines(fx2_board* board, const struct change* change) {
    unsigned ports[FX2_PORT_COUNT];
    const size_t port_count = lib_ports_of_lines(change->lines, change->count, ports);
    struct lib_held_board held;
    int code = lib_hold_board_doing(
        board, change->levels != NULL ? "setting lines" : "toggling lines", &held);
    if (code != FX2_OK) {
        return code;
    }
    code = lib_check_outputs(&held, change->lines, change->count, change->doing);
    const int on_the_board =
        code == FX2_OK ? lib_board_offers_all(&held, BOARD_OFFERS_CHANGE_PINS) : code;
    if (on_the_board == 1) {
        code = ChangeOnTheBoard(&held, change, ports, port_count);
    } else if (on_the_board == 0) {
        code = ReadAndWrite(&held, change, ports, port_count);
    } else {
        code = on_the_board;
    }
    lib_release_board(&held);
    return code;
}

int fx2_mode_port_is_output(unsigned int word, unsigned int port) {
    return port < FX2_PORT_COUNT && MODE_PORT_IS_OUTPUT(word, port) ? 1 : 0;
}

int fx2_get_lines(fx2_board* board, const unsigned int* lines, size_t count, unsigned int* levels) {
    const int bad = lib_check_lines("fx2_get_lines", lines, count, false);
    if (bad != FX2_OK) {
        return bad;
    }
    if (levels == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_get_lines got NULL for the levels");
    }
    unsigned ports[FX2_PORT_COUNT];
    const size_t port_count = lib_ports_of_lines(lines, count, ports);
    unsigned values[FX2_PORT_COUNT] = {0};
    struct lib_held_board held;
    const struct core_setup first =
        port_count == 1 ? lib_read_request(ports[0]) : lib_read_state_request();
    int code = lib_hold_board(board, &first, &held);
    if (code != FX2_OK) {
        return code;
    }
    code = lib_read_levels(&held, ports, port_count, values, NULL);
    lib_release_board(&held);
    if (code != FX2_OK) {
        return code;
    }
    for (size_t i = 0; i < count; ++i) {
        levels[i] = lib_level_of_line(lines[i], values[lib_port_of_line(lines[i])]);
    }
    return FX2_OK;
}

int fx2_set_lines(fx2_board* board, const unsigned int* lines, const unsigned int* levels,
                  size_t count) {
    const int bad = lib_check_lines("fx2_set_lines", lines, count, true);
    if (bad != FX2_OK) {
        return bad;
    }
    if (levels == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_set_lines got NULL for the levels");
    }
    for (size_t i = 0; i < count; ++i) {
        if (levels[i] > 1) {
            char name[3];
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "fx2_set_lines got the level %u for %s: a level is 0 or 1", levels[i],
                             lib_line_name(lines[i], name));
        }
    }
    const struct change change = {lines, levels, count, "setting"};
    return ChangeLines(board, &change);
}

int fx2_toggle_lines(fx2_board* board, const unsigned int* lines, size_t count) {
    const int bad = lib_check_lines("fx2_toggle_lines", lines, count, true);
    if (bad != FX2_OK) {
        return bad;
    }
    const struct change change = {lines, NULL, count, "toggling"};
    return ChangeLines(board, &change);
}
