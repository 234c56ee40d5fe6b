/* One pin at a time: a line's level read from its port, and lines set by a read and a write of
 * each port they lie on, so that the port's other pins keep their levels. */
#include "core/reasons.h"
#include "fx2control.h"
#include "lib/lines.h"
#include "lib/open_boards.h"
#include "protocol/mode_word.h"

/* A port's value as the lines see it: the board answers the byte in the reply's low half. */
#define PORT_BITS 0xFFu

/* What set and toggle do to one port's value, each in its own way. */
struct change {
    const unsigned* lines;
    const unsigned* levels; /* NULL: toggle */
    size_t count;
};

static unsigned Changed(const struct change* change, unsigned port, unsigned value) {
    for (size_t i = 0; i < change->count; ++i) {
        const unsigned line = change->lines[i];
        if (lib_port_of_line(line) != port) {
            continue;
        }
        if (change->levels == NULL) {
            value ^= lib_bit_of_line(line);
        } else if (change->levels[i] != 0) {
            value |= lib_bit_of_line(line);
        } else {
            value &= ~lib_bit_of_line(line);
        }
    }
    return value;
}

static int ReadAndWritePorts(fx2_board* board, const struct change* change) {
    unsigned ports[FX2_PORT_COUNT];
    const size_t port_count = lib_ports_of_lines(change->lines, change->count, ports);
    struct lib_held_board held;
    /* The whole of it with the board to itself: a port read and written meanwhile by another
     * thread would lose that thread's write. */
    const struct core_setup first = lib_read_request(ports[0]);
    int code = lib_hold_board(board, &first, &held);
    if (code != FX2_OK) {
        return code;
    }
    for (size_t i = 0; code == FX2_OK && i < port_count; ++i) {
        unsigned char reply[BOARD_REPLY_LENGTH] = {0};
        const struct core_setup read = lib_read_request(ports[i]);
        code = lib_request(&held, &read, reply);
        if (code == FX2_OK) {
            const struct core_setup write =
                lib_write_request(ports[i], Changed(change, ports[i], reply[0] & PORT_BITS));
            code = lib_request(&held, &write, reply);
        }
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
    const struct core_setup first = lib_read_request(ports[0]);
    int code = lib_hold_board(board, &first, &held);
    if (code != FX2_OK) {
        return code;
    }
    code = lib_read_ports(&held, ports, port_count, values);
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
    const struct change change = {lines, levels, count};
    return ReadAndWritePorts(board, &change);
}

int fx2_toggle_lines(fx2_board* board, const unsigned int* lines, size_t count) {
    const int bad = lib_check_lines("fx2_toggle_lines", lines, count, true);
    if (bad != FX2_OK) {
        return bad;
    }
    const struct change change = {lines, NULL, count};
    return ReadAndWritePorts(board, &change);
}
