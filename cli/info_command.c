/* fx2ctl info: every line of the board, as gpioinfo shows a chip's: the line, its name from the
 * line names, its direction and its level. The whole board in one request where its firmware
 * offers it; on a three-request board each port read once, and the directions only where the
 * mode word info was asked to send (--mode) says them. */
#include <stdio.h>
#include <stdlib.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"

/* Each line's level and direction (-1: unknown), read as the board allows. */
static bool ReadLines(struct board_connection* board, const struct invocation* invocation,
                      unsigned levels[FX2_LINE_COUNT], int directions[FX2_LINE_COUNT]) {
    unsigned offers = 0;
    int code = fx2_board_offers(board->board, &offers);
    if (code == FX2_OK && (offers & FX2_OFFERS_STATE) != 0) {
        struct fx2_board_state state;
        code = fx2_read_state(board->board, &state);
        for (unsigned line = 0; code == FX2_OK && line < FX2_LINE_COUNT; ++line) {
            const unsigned bit = 1u << (line % 8);
            levels[line] = (state.levels[line / 8] & bit) != 0;
            directions[line] =
                (state.outputs[line / 8] & bit) != 0 ? FX2_DIRECTION_OUTPUT : FX2_DIRECTION_INPUT;
        }
    } else if (code == FX2_OK) {
        unsigned lines[FX2_LINE_COUNT];
        for (unsigned line = 0; line < FX2_LINE_COUNT; ++line) {
            lines[line] = line;
            directions[line] = !invocation->send_mode ? -1
                               : fx2_mode_port_is_output(invocation->mode_first, line / 8)
                                   ? FX2_DIRECTION_OUTPUT
                                   : FX2_DIRECTION_INPUT;
        }
        code = fx2_get_lines(board->board, lines, FX2_LINE_COUNT, levels);
    }
    if (code != FX2_OK) {
        say_call_failure("reading the lines failed", code);
    }
    return code == FX2_OK;
}

static bool ShowLines(struct board_connection* board, const struct invocation* invocation) {
    struct fx2_board_info* described = NULL;
    const int code = fx2_describe_board(board->board, &described);
    if (code != FX2_OK) {
        say_call_failure("describing the board failed", code);
        return false;
    }
    unsigned levels[FX2_LINE_COUNT];
    int directions[FX2_LINE_COUNT];
    bool done = ReadLines(board, invocation, levels, directions);
    struct text_buffer line = {0};
    if (done && !invocation->json) {
        format_info_header(&line, described, FX2_LINE_COUNT);
        done = write_line(stdout, text_of(&line));
    }
    for (unsigned at = 0; done && at < FX2_LINE_COUNT; ++at) {
        const struct line_info info = {at, fx2_line_alias(invocation->names, at, 0), directions[at],
                                       levels[at]};
        text_clear(&line);
        format_info_line(&line, &info, invocation->json);
        done = write_line(stdout, text_of(&line));
    }
    text_free(&line);
    fx2_free_board_list(described);
    return done;
}

int run_info(const struct invocation* invocation) { return board_run(invocation, ShowLines); }
