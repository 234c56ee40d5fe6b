/* The arguments of the line commands (get, set, toggle, mon, direction): each line by its name, a
 * line of port and bit or a name of the line names file, set's levels and direction's
 * directions; checked against the names before anything reaches a board. Whether a line is an
 * input the library says, knowing the board. */
#ifndef FX2CTL_LINE_ARGUMENTS_H
#define FX2CTL_LINE_ARGUMENTS_H

#include <stdbool.h>
#include <stddef.h>

#include "cli/invocation.h"
#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Takes the count arguments as the lines of invocation->command (set: LINE=LEVEL each, direction:
 * LINE=DIRECTION) into invocation->lines and invocation->levels or ->directions. lines_file:
 * --lines FILE, or NULL for the default file. False with one line in error naming the argument,
 * or the line of the names file, that is wrong. */
bool take_line_arguments(char* const* arguments, size_t count, const char* lines_file,
                         struct invocation* invocation, struct text_buffer* error);

/* eeprom flash's --power-on LINE=LEVEL values (count of them): each line an output at power-up
 * driving LEVEL, or with LEVEL input an input, as every line not named is; into
 * invocation->eeprom.settings.power_on. False with one line in error, as take_line_arguments. */
bool take_power_on_arguments(const char* const* values, size_t count, const char* lines_file,
                             struct invocation* invocation, struct text_buffer* error);

/* The names of lines alone, into invocation->names (info's). False with the line of the names
 * file that is wrong in error. */
bool take_line_names(const char* lines_file, struct invocation* invocation,
                     struct text_buffer* error);

#ifdef __cplusplus
}
#endif

#endif
