/* Lines as the library's calls take them: the name of each, and the checks every call that takes
 * a list of them makes before anything is sent. */
#ifndef FX2_LIB_LINES_H
#define FX2_LIB_LINES_H

#include <stdbool.h>
#include <stddef.h>

#include "fx2control.h"

#define LIB_LINES_PER_PORT 8u

/* What a line looks like, for the reasons. */
#define LIB_LINE_FORM "A0 to E7 (a port A to E and a bit 0 to 7, either case)"

static inline unsigned lib_port_of_line(unsigned line) { return line / LIB_LINES_PER_PORT; }
static inline unsigned lib_bit_of_line(unsigned line) { return 1u << (line % LIB_LINES_PER_PORT); }
/* The line's level, 0 or 1, in a value read from its port. */
static inline unsigned lib_level_of_line(unsigned line, unsigned port_value) {
    return (port_value & lib_bit_of_line(line)) != 0 ? 1u : 0u;
}

/* "A0" ... "E7", either case (length bytes). */
bool lib_parse_line(const char* text, size_t length, unsigned* line);
/* "A3" for line 3, into text (3 bytes). Returns text. */
char* lib_line_name(unsigned line, char text[3]);

/* Whether the lines a call got can be sent: not NULL, at least one, none beyond E7 and, with
 * each_once, none twice. 0, or FX2_ERROR_INVALID_ARGUMENT with the reason naming the function. */
int lib_check_lines(const char* function, const unsigned* lines, size_t count, bool each_once);

/* The ports the lines lie on, each once, in the order the lines first name them: their count. */
size_t lib_ports_of_lines(const unsigned* lines, size_t count, unsigned ports[FX2_PORT_COUNT]);

#endif
