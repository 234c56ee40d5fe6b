/* Reading fx2ctl's command line (cli/command_line.h says what it is) into an invocation, every
 * word checked before anything reaches a board. */
#ifndef FX2CTL_ARGUMENTS_H
#define FX2CTL_ARGUMENTS_H

#include <stdbool.h>

#include "cli/invocation.h"
#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* argv: the command line, argv[0] the program's name; it is read, not changed. board_variable:
 * FX2_CONTROL_BOARD's value, or NULL when it is not set; it counts only for commands that open a
 * board. Fills invocation (invocation_free releases it, also after a failure) and returns true,
 * or returns false with one line naming the argument that is wrong in error. */
bool parse_arguments(int argc, char* const* argv, const char* board_variable,
                     struct invocation* invocation, struct text_buffer* error);

#ifdef __cplusplus
}
#endif

#endif
