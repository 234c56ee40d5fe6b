#include "lib/lines.h"

#include <string.h>

#include "core/reasons.h"

bool lib_parse_line(const char* text, size_t length, unsigned* line) {
    if (length != 2) {
        return false;
    }
    const char letter = text[0];
    const char digit = text[1];
    const int port = letter >= 'A' && letter <= 'E'   ? letter - 'A'
                     : letter >= 'a' && letter <= 'e' ? letter - 'a'
                                                      : -1;
    if (port < 0 || digit < '0' || digit >= (char)('0' + LIB_LINES_PER_PORT)) {
        return false;
    }
    *line = (unsigned)FX2_LINE(port, digit - '0');
    return true;
}

char* lib_line_name(unsigned line, char text[3]) {
    text[0] = (char)('A' + line / LIB_LINES_PER_PORT);
    text[1] = (char)('0' + line % LIB_LINES_PER_PORT);
    text[2] = '\0';
    return text;
}

int lib_check_lines(const char* function, const unsigned* lines, size_t count, bool each_once) {
    if (lines == NULL || count == 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s got no lines", function);
    }
    for (size_t i = 0; i < count; ++i) {
        if (lines[i] >= FX2_LINE_COUNT) {
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "%s got line %u, which does not exist: lines are 0 (A0) to 39 (E7)",
                             function, lines[i]);
        }
        for (size_t before = 0; each_once && before < i; ++before) {
            if (lines[before] == lines[i]) {
                char name[3];
                return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s got line %s twice", function,
                                 lib_line_name(lines[i], name));
            }
        }
    }
    return FX2_OK;
}

size_t lib_ports_of_lines(const unsigned* lines, size_t count, unsigned ports[FX2_PORT_COUNT]) {
    size_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned port = lib_port_of_line(lines[i]);
        bool seen = false;
        for (size_t j = 0; j < found; ++j) {
            seen = seen || ports[j] == port;
        }
        if (!seen) {
            ports[found++] = port;
        }
    }
    return found;
}

int fx2_parse_line(const char* text, unsigned int* line) {
    unsigned parsed = 0;
    if (text == NULL || line == NULL || !lib_parse_line(text, strlen(text), &parsed)) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "expected " LIB_LINE_FORM);
    }
    *line = parsed;
    return FX2_OK;
}
