#include "cli/line_arguments.h"

#include <fx2control.h>
#include <stdlib.h>
#include <string.h>

#include "cli/argument_values.h"
#include "cli/command_line.h"
#include "cli/output_format.h"

/* Copies the first length bytes of text; out of memory ends the program, as for any text. */
static char* Copied(const char* text, size_t length) {
    struct text_buffer copy = {0};
    text_add_bytes(&copy, text, length);
    return copy.data;
}

/* The line behind the name (its first length bytes), or false with the reason in fx2ctl's
 * words. */
static bool FindLine(const fx2_line_names* names, const char* name, size_t length,
                     struct invocation* invocation, struct text_buffer* error) {
    char* copy = Copied(name, length);
    unsigned line = 0;
    if (fx2_line_find(names, copy, &line) != FX2_OK) {
        text_add(error, "bad LINE ");
        text_add_quoted(error, copy);
        text_add(error, ": ");
        text_add(error, fx2_last_reason());
        free(copy);
        return false;
    }
    invocation->lines[invocation->line_count++] = (struct named_line){copy, line};
    return true;
}

static bool TakeLevel(const char* argument, const fx2_line_names* names,
                      struct invocation* invocation, struct text_buffer* error) {
    const char* equals = strchr(argument, '=');
    if (equals == NULL) {
        text_add_quoted(error, argument);
        text_add(error, " has no LEVEL: set takes LINE=LEVEL, such as B0=1");
        return false;
    }
    if (!FindLine(names, argument, (size_t)(equals - argument), invocation, error)) {
        return false;
    }
    unsigned level = 0;
    if (!parse_level_argument(equals + 1, &level)) {
        text_add(error, "bad LEVEL ");
        text_add_quoted(error, equals + 1);
        text_printf(error,
                    " for %s: expected 1 or 0, on or off, high or low, true or false, active or "
                    "inactive",
                    invocation->lines[invocation->line_count - 1].name);
        return false;
    }
    invocation->levels[invocation->line_count - 1] = level;
    return true;
}

/* set, toggle and mon take each line once: two names for one line would contradict each other
 * (set) or say the same edge twice (mon). */
static bool NamedOnce(const struct invocation* invocation, struct text_buffer* error) {
    const struct named_line* lines = invocation->lines;
    for (size_t i = 0; i < invocation->line_count; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (lines[j].line == lines[i].line) {
                text_printf(error,
                            "line %c%u named twice: ", port_letter((uint8_t)(lines[i].line / 8)),
                            lines[i].line % 8);
                text_add_quoted(error, lines[j].name);
                text_add(error, " and ");
                text_add_quoted(error, lines[i].name);
                return false;
            }
        }
    }
    return true;
}

/* A write to a port that the mode word sent makes an input changes no pin: refused before it is
 * sent. Without a mode word (--no-mode) the board's own is unknown, and the write goes out. */
static bool WritesOutputsOnly(const struct invocation* invocation, struct text_buffer* error) {
    if (!invocation->send_mode) {
        return true;
    }
    for (size_t i = 0; i < invocation->line_count; ++i) {
        const unsigned port = invocation->lines[i].line / 8;
        if (fx2_mode_port_is_output(invocation->mode_first, port) == 0) {
            text_add_quoted(error, invocation->lines[i].name);
            text_printf(error, " is on port %c, an input under the mode word ",
                        port_letter((uint8_t)port));
            format_mode_word(error, invocation->mode_first);
            text_printf(error, ": %s writes outputs only (--mode sends another word)",
                        kCommandDefinitions[invocation->command].name);
            return false;
        }
    }
    return true;
}

bool take_line_arguments(char* const* arguments, size_t count, const char* lines_file,
                         struct invocation* invocation, struct text_buffer* error) {
    const char* command = kCommandDefinitions[invocation->command].name;
    if (count == 0) {
        text_add(error, command);
        text_add(error, invocation->command == COMMAND_SET ? " needs LINE=LEVEL" : " needs a LINE");
        return false;
    }
    invocation->lines = calloc(count, sizeof *invocation->lines);
    invocation->levels = calloc(count, sizeof *invocation->levels);
    if (invocation->lines == NULL || invocation->levels == NULL) {
        text_add(error, "out of memory");
        return false;
    }
    fx2_line_names* names = NULL;
    if (fx2_line_names_load(lines_file, &names) != FX2_OK) {
        text_add(error, "bad line names: ");
        text_add(error, fx2_last_reason());
        return false;
    }
    bool taken = true;
    for (size_t i = 0; i < count && taken; ++i) {
        taken = invocation->command == COMMAND_SET
                    ? TakeLevel(arguments[i], names, invocation, error)
                    : FindLine(names, arguments[i], strlen(arguments[i]), invocation, error);
    }
    fx2_line_names_free(names);
    if (!taken || invocation->command == COMMAND_GET) {
        return taken;
    }
    return NamedOnce(invocation, error) &&
           (invocation->command == COMMAND_MON || WritesOutputsOnly(invocation, error));
}
