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

/* What set's LEVEL and direction's DIRECTION are. */
struct line_value {
    const char* name;     /* "LEVEL" */
    const char* command;  /* "set" */
    const char* example;  /* "B0=1" */
    const char* expected; /* what it may be, after "expected" */
    bool (*parse)(const char* text, unsigned* value);
};

static const struct line_value kLevel = {
    "LEVEL", "set", "B0=1", "1 or 0, on or off, high or low, true or false, active or inactive",
    parse_level_argument};
static const struct line_value kDirection = {
    "DIRECTION", "direction", "B0=output", "input or output, in or out", parse_direction_argument};

/* A level at power-up, or input: 0, 1 or POWER_ON_INPUT. */
#define POWER_ON_INPUT 2u
static bool ParsePowerOn(const char* text, unsigned* value) {
    unsigned direction = 0;
    if (parse_direction_argument(text, &direction) && direction == FX2_DIRECTION_INPUT) {
        *value = POWER_ON_INPUT;
        return true;
    }
    return parse_level_argument(text, value);
}
static const struct line_value kPowerOn = {
    "LEVEL", "--power-on", "B0=1",
    "1 or 0, on or off, high or low, true or false, active or inactive, or input", ParsePowerOn};

/* One LINE=VALUE of set or direction: the line, and its value into values. */
static bool TakeLineAndValue(const char* argument, const fx2_line_names* names,
                             const struct line_value* kind, unsigned* values,
                             struct invocation* invocation, struct text_buffer* error) {
    const char* equals = strchr(argument, '=');
    if (equals == NULL) {
        text_add_quoted(error, argument);
        text_printf(error, " has no %s: %s takes LINE=%s, such as %s", kind->name, kind->command,
                    kind->name, kind->example);
        return false;
    }
    if (!FindLine(names, argument, (size_t)(equals - argument), invocation, error)) {
        return false;
    }
    unsigned value = 0;
    if (!kind->parse(equals + 1, &value)) {
        text_printf(error, "bad %s ", kind->name);
        text_add_quoted(error, equals + 1);
        text_printf(error, " for %s: expected %s",
                    invocation->lines[invocation->line_count - 1].name, kind->expected);
        return false;
    }
    values[invocation->line_count - 1] = value;
    return true;
}

/* set, toggle, direction and mon take each line once: two names for one line would contradict
 * each other (set) or say the same edge twice (mon). */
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

static fx2_line_names* LoadNames(const char* lines_file, struct text_buffer* error) {
    fx2_line_names* names = NULL;
    if (fx2_line_names_load(lines_file, &names) != FX2_OK) {
        text_add(error, "bad line names: ");
        text_add(error, fx2_last_reason());
    }
    return names;
}

bool take_power_on_arguments(const char* const* values, size_t count, const char* lines_file,
                             struct invocation* invocation, struct text_buffer* error) {
    invocation->lines = calloc(count, sizeof *invocation->lines);
    invocation->levels = calloc(count, sizeof *invocation->levels);
    if (invocation->lines == NULL || invocation->levels == NULL) {
        text_add(error, "out of memory");
        return false;
    }
    fx2_line_names* names = LoadNames(lines_file, error);
    if (names == NULL) {
        return false;
    }
    bool taken = true;
    for (size_t i = 0; i < count && taken; ++i) {
        taken =
            TakeLineAndValue(values[i], names, &kPowerOn, invocation->levels, invocation, error);
    }
    fx2_line_names_free(names);
    if (!taken || !NamedOnce(invocation, error)) {
        return false;
    }
    struct fx2_power_on* power_on = &invocation->eeprom.settings.power_on;
    for (size_t i = 0; i < invocation->line_count; ++i) {
        const unsigned port = invocation->lines[i].line / 8;
        const uint8_t bit = (uint8_t)(1u << invocation->lines[i].line % 8);
        if (invocation->levels[i] != POWER_ON_INPUT) {
            power_on->outputs[port] |= bit;
            power_on->levels[port] |= invocation->levels[i] != 0 ? bit : 0;
        }
    }
    return true;
}

bool take_line_names(const char* lines_file, struct invocation* invocation,
                     struct text_buffer* error) {
    invocation->names = LoadNames(lines_file, error);
    return invocation->names != NULL;
}

bool take_line_arguments(char* const* arguments, size_t count, const char* lines_file,
                         struct invocation* invocation, struct text_buffer* error) {
    const enum fx2ctl_command command = invocation->command;
    if (count == 0) {
        text_add(error, kCommandDefinitions[command].name);
        text_add(error, command == COMMAND_SET         ? " needs LINE=LEVEL"
                        : command == COMMAND_DIRECTION ? " needs LINE=DIRECTION"
                                                       : " needs a LINE");
        return false;
    }
    invocation->lines = calloc(count, sizeof *invocation->lines);
    invocation->levels = calloc(count, sizeof *invocation->levels);
    invocation->directions = calloc(count, sizeof *invocation->directions);
    if (invocation->lines == NULL || invocation->levels == NULL || invocation->directions == NULL) {
        text_add(error, "out of memory");
        return false;
    }
    fx2_line_names* names = LoadNames(lines_file, error);
    if (names == NULL) {
        return false;
    }
    bool taken = true;
    for (size_t i = 0; i < count && taken; ++i) {
        if (command == COMMAND_SET) {
            taken = TakeLineAndValue(arguments[i], names, &kLevel, invocation->levels, invocation,
                                     error);
        } else if (command == COMMAND_DIRECTION) {
            taken = TakeLineAndValue(arguments[i], names, &kDirection, invocation->directions,
                                     invocation, error);
        } else {
            taken = FindLine(names, arguments[i], strlen(arguments[i]), invocation, error);
        }
    }
    fx2_line_names_free(names);
    return taken && (command == COMMAND_GET || NamedOnce(invocation, error));
}
