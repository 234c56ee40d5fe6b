#include "cli/arguments.h"

#include <fx2control.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>

#include "cli/argument_values.h"
#include "cli/command_line.h"
#include "cli/edge_output.h"
#include "cli/eeprom_arguments.h"
#include "cli/line_arguments.h"

/* getopt_long's value for a long option: past every character, so that an error's optopt tells
 * a long option from a short one. */
#define LONG_OPTION_BASE 256
/* An alias's value for getopt_long: past every row's. */
#define ALIAS_BASE (LONG_OPTION_BASE + OPTION_ROWS)
/* The short options; "-" gives every other word back in order, ":" reports a missing value. The
 * letters are the option table's. */
#define SHORT_OPTIONS "-:hve:p:F:n:q"

/* What the person typed, as getopt_long hands it over, before any of it is checked. */
struct typed_command_line {
    bool given[OPTION_ROWS];
    const char* values[OPTION_ROWS];
    /* Every value of the option that may be given again and again (--power-on), in order. */
    const char** repeated;
    size_t repeated_count;
    bool command_given;
    enum fx2ctl_command command;
    /* The command's arguments, in the order typed: words of argv. */
    char** arguments;
    size_t argument_count;
    /* COMMAND_HELP or COMMAND_VERSION once asked for (else COMMAND_LIST): a person asking for
     * help gets it, whatever else is wrong. */
    enum fx2ctl_command asked;
    bool failed;
    struct text_buffer* error;
};

static bool Fail(struct typed_command_line* typed) {
    typed->failed = true;
    return false;
}

/* "list, read and mon"; joint: " and " or " or ". */
static void AddCommandNames(struct text_buffer* text, unsigned commands, const char* joint) {
    unsigned left = (unsigned)__builtin_popcount(commands);
    for (unsigned command = 0; command < FX2CTL_BOARD_COMMANDS; ++command) {
        if ((commands & FOR_COMMAND(command)) == 0) {
            continue;
        }
        text_add(text, kCommandDefinitions[command].name);
        --left;
        text_add(text, left > 1 ? ", " : left == 1 ? joint : "");
    }
}

/* The commands that take an option of that name. */
static unsigned CommandsTaking(const char* name) {
    unsigned commands = 0;
    for (unsigned row = 0; row < OPTION_ROWS; ++row) {
        if (strcmp(kOptionDefinitions[row].name, name) == 0) {
            commands |= kOptionDefinitions[row].commands;
        }
    }
    return commands;
}

static void AddWhoTakesIt(struct text_buffer* text, const char* name) {
    const unsigned commands = CommandsTaking(name);
    AddCommandNames(text, commands, " and ");
    text_add(text, __builtin_popcount(commands) > 1 ? " take it" : " takes it");
}

static bool UnknownOption(struct typed_command_line* typed, const char* word) {
    text_add(typed->error, "unknown option ");
    text_add_quoted(typed->error, word);
    return Fail(typed);
}

static bool IsWholeName(const char* word, const char* name) {
    const size_t length = strlen(name);
    return strncmp(word, "--", 2) == 0 && strncmp(word + 2, name, length) == 0 &&
           (word[2 + length] == '\0' || word[2 + length] == '=');
}

/* A word that is no option: the command word, then the command's arguments. */
static bool TakeWord(struct typed_command_line* typed, char* word) {
    if (typed->command_given) {
        typed->arguments[typed->argument_count++] = word;
        return true;
    }
    for (unsigned command = 0; command < FX2CTL_BOARD_COMMANDS; ++command) {
        if (strcmp(word, kCommandDefinitions[command].name) == 0) {
            typed->command = (enum fx2ctl_command)command;
            typed->command_given = true;
            return true;
        }
    }
    text_add(typed->error, "unknown command ");
    text_add_quoted(typed->error, word);
    text_add(typed->error, ": expected ");
    AddCommandNames(typed->error, FOR_EVERY_COMMAND, " or ");
    return Fail(typed);
}

/* The row of the option called name where it stands: before the command word only one shown
 * under "Options", after it one of that command. */
static enum option_row RowWhereItStands(struct typed_command_line* typed, const char* name) {
    if (typed->command_given) {
        const enum option_row row = option_row_for(name, typed->command);
        if (row != OPTION_ROWS) {
            return row;
        }
        text_add(typed->error, "--");
        text_add(typed->error, name);
        text_add(typed->error, " does not go with ");
        text_add(typed->error, kCommandDefinitions[typed->command].name);
        if (typed->command == COMMAND_MODE &&
            (strcmp(name, "mode") == 0 || strcmp(name, "no-mode") == 0)) {
            text_add(typed->error, ", which sends the WORD given after it");
        } else {
            text_add(typed->error, ": ");
            AddWhoTakesIt(typed->error, name);
        }
        Fail(typed);
        return OPTION_ROWS;
    }
    for (unsigned row = 0; row < OPTION_ROWS; ++row) {
        if (strcmp(kOptionDefinitions[row].name, name) == 0 &&
            kOptionDefinitions[row].description != NULL) {
            return (enum option_row)row;
        }
    }
    text_printf(typed->error, "--%s goes after the command word: ", name);
    AddWhoTakesIt(typed->error, name);
    Fail(typed);
    return OPTION_ROWS;
}

static bool TakeOption(struct typed_command_line* typed, enum option_row row, const char* value) {
    const struct option_definition* option = &kOptionDefinitions[row];
    if (option->repeated) {
        typed->given[row] = true;
        typed->repeated[typed->repeated_count++] = value;
        return true;
    }
    if (option->value_name != NULL && typed->given[row]) {
        text_printf(typed->error, "--%s given more than once", option->name);
        return Fail(typed);
    }
    typed->given[row] = true;
    typed->values[row] = value;
    return true;
}

static bool MissingValue(struct typed_command_line* typed, enum option_row row) {
    const struct option_definition* option = &kOptionDefinitions[row];
    if (row == OPTION_BOARD) {
        fx2_check_selector("");
        text_add(typed->error, "--board needs a value: ");
        text_add(typed->error, fx2_last_reason());
    } else if (row == OPTION_MODE) {
        text_add(typed->error, "--mode needs a value: ");
        text_add(typed->error, option->expected);
    } else {
        text_printf(typed->error, "bad --%s: expected %s", option->name, option->expected);
    }
    return Fail(typed);
}

/* Adds a long option of getopt_long's for name, unless one is there. */
static void DefineLongOption(struct option* options, size_t* count, const char* name,
                             const struct option_definition* definition, int value) {
    for (size_t i = 0; i < *count; ++i) {
        if (strcmp(options[i].name, name) == 0) {
            return;
        }
    }
    options[(*count)++] = (struct option){
        name, definition->value_name != NULL ? required_argument : no_argument, NULL, value};
}

/* The options getopt_long looks for: one for each name of the table, and each alias. */
static void DefineLongOptions(struct option* options) {
    size_t count = 0;
    for (unsigned row = 0; row < OPTION_ROWS; ++row) {
        const struct option_definition* definition = &kOptionDefinitions[row];
        DefineLongOption(options, &count, definition->name, definition,
                         LONG_OPTION_BASE + (int)row);
        if (definition->alias != NULL) {
            DefineLongOption(options, &count, definition->alias, definition, ALIAS_BASE + (int)row);
        }
    }
    options[count] = (struct option){0};
}

/* The row of a long option getopt_long found or complained of, by the whole name the person
 * typed; OPTION_ROWS for a name that is unknown or shortened (only whole names count). */
static enum option_row NamedRow(int named, const char* spelled) {
    if (named < LONG_OPTION_BASE) {
        return OPTION_ROWS;
    }
    const bool alias = named >= ALIAS_BASE;
    const unsigned row = (unsigned)(named - (alias ? ALIAS_BASE : LONG_OPTION_BASE));
    const struct option_definition* definition = &kOptionDefinitions[row];
    return IsWholeName(spelled, alias ? definition->alias : definition->name) ? (enum option_row)row
                                                                              : OPTION_ROWS;
}

/* The letter of a short option getopt_long found or complained of (':' for a missing value,
 * '?' for an unknown letter), or 0 for a long option or a word. */
static char ShortLetter(int found) {
    if (found == '?' || found == ':') {
        return optopt > 0 && optopt < LONG_OPTION_BASE ? (char)optopt : 0;
    }
    return found > 1 && found < LONG_OPTION_BASE ? (char)found : 0;
}

/* Reads the words with getopt_long until the options end or the person asks for help or the
 * version, then takes every word after "--" as it is. After a wrong word only help and version
 * count: a person asking for help gets it, whatever else is wrong. */
static void ReadWords(int argc, char* const* argv, struct typed_command_line* typed) {
    struct option options[2 * OPTION_ROWS + 1];
    DefineLongOptions(options);
    /* A word of write's or mode's that getopt_long takes for short options is one of their
     * values ("-0x10" is 16): getopt_long starts again after it (optind 0 starts it afresh, on
     * the words after the first it is given). */
    int base = 0;
    opterr = 0;
    optind = 0;
    while (true) {
        char* const* words = argv + base;
        const int word = optind == 0 ? 1 : optind;
        const int found = getopt_long(argc - base, words, SHORT_OPTIONS, options, NULL);
        if (found == -1) {
            break;
        }
        if (found == 1) {
            if (!typed->failed) {
                TakeWord(typed, optarg);
            }
            continue;
        }
        const char letter = ShortLetter(found);
        const bool withValue =
            found >= LONG_OPTION_BASE && optarg != NULL && optarg == words[optind - 1];
        const char* spelled = letter != 0 ? words[word] : words[optind - (withValue ? 2 : 1)];
        /* A short letter stands for its option's name, whose row depends on the command. */
        const char* named = letter != 0 ? option_name_of_letter(letter) : NULL;
        const enum option_row row =
            letter != 0 ? OPTION_ROWS
                        : NamedRow(found == '?' || found == ':' ? optopt : found, spelled);
        if (letter == 'h' || letter == 'v' || row == OPTION_HELP || row == OPTION_VERSION) {
            typed->asked = letter == 'h' || row == OPTION_HELP ? COMMAND_HELP : COMMAND_VERSION;
            return;
        }
        if (typed->failed) {
            continue;
        }
        if (letter != 0 && typed->command_given &&
            (typed->command == COMMAND_WRITE || typed->command == COMMAND_MODE)) {
            /* A value of theirs, such as -0x10 or -F0 (getopt_long started again after it). */
            typed->arguments[typed->argument_count++] = words[word];
            base += word;
            optind = 0;
            continue;
        }
        if (letter != 0 && named == NULL) {
            UnknownOption(typed, spelled);
            continue;
        }
        if (letter == 0 && row == OPTION_ROWS) {
            UnknownOption(typed, spelled);
            continue;
        }
        const enum option_row taken =
            RowWhereItStands(typed, named != NULL ? named : kOptionDefinitions[row].name);
        if (taken == OPTION_ROWS) {
            continue;
        }
        if (found == '?') {
            text_printf(typed->error, "--%s takes no value", kOptionDefinitions[taken].name);
            Fail(typed);
        } else if (found == ':') {
            MissingValue(typed, taken);
        } else {
            TakeOption(typed, taken, optarg);
        }
    }
    for (int at = base + optind; at < argc && !typed->failed; ++at) {
        TakeWord(typed, argv[at]);
    }
}

/* The checks of the values, in the order a person reads the command line. */

static bool BadValue(struct text_buffer* error, enum option_row row, const char* value) {
    text_printf(error, "bad --%s ", kOptionDefinitions[row].name);
    text_add_quoted(error, value);
    text_add(error, ": expected ");
    text_add(error, kOptionDefinitions[row].expected);
    return false;
}

/* The board the selector chooses, said for messages as the person gave it: "--board 1-1.4",
 * "FX2_CONTROL_BOARD=1". */
static bool ChooseBoard(const char* selector, const char* given, const char* joint,
                        struct invocation* invocation, struct text_buffer* error) {
    if (fx2_check_selector(selector) != FX2_OK) {
        text_printf(error, "bad %s ", given);
        text_add_quoted(error, selector);
        text_add(error, ": ");
        text_add(error, fx2_last_reason());
        return false;
    }
    invocation->board_selector = selector;
    struct text_buffer saidAs = {0};
    text_printf(&saidAs, "%s%s%s", given, joint, selector);
    invocation->board_said_as = saidAs.data;
    return true;
}

static bool TakeBoardAndMode(const struct typed_command_line* typed, struct invocation* invocation,
                             struct text_buffer* error) {
    if (typed->given[OPTION_MODE] && typed->given[OPTION_NO_MODE]) {
        text_add(error, "--mode and --no-mode exclude each other");
        return false;
    }
    if (typed->given[OPTION_BOARD] &&
        !ChooseBoard(typed->values[OPTION_BOARD], "--board", " ", invocation, error)) {
        return false;
    }
    if (typed->given[OPTION_MODE] &&
        !parse_mode_word_argument(typed->values[OPTION_MODE], &invocation->mode_first)) {
        return BadValue(error, OPTION_MODE, typed->values[OPTION_MODE]);
    }
    /* info looks at the board as it is: a mode word would set every pin's direction anew. */
    invocation->send_mode = invocation->command == COMMAND_INFO ? typed->given[OPTION_MODE]
                                                                : !typed->given[OPTION_NO_MODE];
    invocation->json = typed->given[OPTION_JSON];
    if (invocation->command == COMMAND_MODE &&
        (typed->given[OPTION_MODE] || typed->given[OPTION_NO_MODE])) {
        text_printf(error, "%s does not go with mode, which sends the WORD given after it",
                    typed->given[OPTION_NO_MODE] ? "--no-mode" : "--mode");
        return false;
    }
    if (invocation->command == COMMAND_EEPROM) {
        /* A mode word would change the pins; the EEPROM's requests need none. */
        if (typed->given[OPTION_MODE] || typed->given[OPTION_NO_MODE]) {
            text_printf(error, "%s does not go with eeprom, which sends no mode word",
                        typed->given[OPTION_NO_MODE] ? "--no-mode" : "--mode");
            return false;
        }
        invocation->send_mode = false;
    }
    return true;
}

/* --utc, --localtime and --quiet, which watch and mon share; watch's time is local unless it is
 * UTC, mon's CLOCK_MONOTONIC's unless either is asked. */
static bool TakeClockAndQuiet(const struct typed_command_line* typed, struct invocation* invocation,
                              struct text_buffer* error) {
    const bool utc = typed->given[OPTION_UTC];
    const bool local = typed->given[OPTION_LOCALTIME];
    if (utc && local) {
        text_add(error, "--utc and --localtime exclude each other");
        return false;
    }
    invocation->edge_clock = utc                                    ? EDGE_CLOCK_UTC
                             : local                                ? EDGE_CLOCK_LOCAL
                             : invocation->command == COMMAND_WATCH ? EDGE_CLOCK_LOCAL
                                                                    : EDGE_CLOCK_MONOTONIC;
    invocation->quiet = typed->given[OPTION_QUIET];
    return true;
}

static bool TakeWatchOptions(const struct typed_command_line* typed, struct invocation* invocation,
                             struct text_buffer* error) {
    if (typed->given[OPTION_WATCH_INTERVAL] &&
        !parse_positive_argument(typed->values[OPTION_WATCH_INTERVAL], &invocation->interval_ms)) {
        return BadValue(error, OPTION_WATCH_INTERVAL, typed->values[OPTION_WATCH_INTERVAL]);
    }
    if (typed->given[OPTION_WATCH_COUNT]) {
        if (!parse_positive_argument(typed->values[OPTION_WATCH_COUNT], &invocation->count)) {
            return BadValue(error, OPTION_WATCH_COUNT, typed->values[OPTION_WATCH_COUNT]);
        }
        invocation->has_count = true;
    }
    return true;
}

static bool TakeMonOptions(const struct typed_command_line* typed, struct invocation* invocation,
                           struct text_buffer* error) {
    const struct {
        enum option_row row;
        uint64_t* ns;
    } periods[] = {{OPTION_MON_INTERVAL, &invocation->period_ns},
                   {OPTION_DEBOUNCE, &invocation->debounce_ns}};
    for (size_t i = 0; i < sizeof periods / sizeof periods[0]; ++i) {
        const enum option_row row = periods[i].row;
        if (typed->given[row] && !parse_period_argument(typed->values[row], periods[i].ns)) {
            return BadValue(error, row, typed->values[row]);
        }
    }
    if (typed->given[OPTION_EDGES]) {
        static const struct {
            const char* word;
            int edges;
        } kEdges[] = {
            {"rising", FX2_EDGE_RISING}, {"falling", FX2_EDGE_FALLING}, {"both", FX2_EDGES_BOTH}};
        size_t found = 0;
        while (found < 3 && strcmp(typed->values[OPTION_EDGES], kEdges[found].word) != 0) {
            ++found;
        }
        if (found == 3) {
            return BadValue(error, OPTION_EDGES, typed->values[OPTION_EDGES]);
        }
        invocation->edges = kEdges[found].edges;
    }
    if (typed->given[OPTION_MON_COUNT]) {
        if (!parse_positive_argument(typed->values[OPTION_MON_COUNT], &invocation->count)) {
            return BadValue(error, OPTION_MON_COUNT, typed->values[OPTION_MON_COUNT]);
        }
        invocation->has_count = true;
    }
    const bool utc = typed->given[OPTION_UTC];
    const bool local = typed->given[OPTION_LOCALTIME];
    if (typed->given[OPTION_FORMAT]) {
        const char* format = typed->values[OPTION_FORMAT];
        if (utc || local || invocation->json) {
            text_printf(error,
                        "%s does not go with --format, which says the time with %%S, %%U or %%L",
                        utc     ? "--utc"
                        : local ? "--localtime"
                                : "--json");
            return false;
        }
        struct text_buffer wrong = {0};
        if (!check_edge_format(format, &wrong)) {
            text_add(error, "bad --format ");
            text_add_quoted(error, format);
            text_add(error, ": ");
            text_add(error, text_of(&wrong));
            text_free(&wrong);
            return false;
        }
        invocation->edge_format = format;
    }
    return true;
}

static bool Unexpected(struct text_buffer* error, const char* argument, const char* command) {
    text_add(error, "unexpected argument ");
    text_add_quoted(error, argument);
    text_add(error, " after ");
    text_add(error, command);
    return false;
}

static bool BadPort(struct text_buffer* error, const char* text) {
    text_add(error, "bad PORT ");
    text_add_quoted(error, text);
    text_add(error, ": expected one of A to E (either case) or 0 to 4");
    return false;
}

static bool TakeMode(char* const* arguments, size_t count, struct invocation* invocation,
                     struct text_buffer* error) {
    if (count > 1) {
        return Unexpected(error, arguments[1], "mode");
    }
    if (count == 1 && !parse_mode_word_argument(arguments[0], &invocation->mode_word)) {
        text_add(error, "bad WORD ");
        text_add_quoted(error, arguments[0]);
        text_add(error, ": expected ");
        text_add(error, kOptionDefinitions[OPTION_MODE].expected);
        return false;
    }
    return true;
}

static bool TakeWrites(char* const* arguments, size_t count, struct invocation* invocation,
                       struct text_buffer* error) {
    if (count == 0 || count % 2 != 0) {
        text_add(error, "write needs PORT VALUE pairs");
        if (count != 0) {
            text_add(error, ": ");
            text_add_quoted(error, arguments[count - 1]);
            text_add(error, " has no VALUE");
        }
        return false;
    }
    invocation->writes = calloc(count / 2, sizeof *invocation->writes);
    if (invocation->writes == NULL) {
        text_add(error, "out of memory");
        return false;
    }
    for (size_t i = 0; i < count; i += 2) {
        struct port_write* write = &invocation->writes[invocation->write_count];
        if (!parse_port_argument(arguments[i], &write->port)) {
            return BadPort(error, arguments[i]);
        }
        if (!parse_byte_argument(arguments[i + 1], &write->value)) {
            text_add(error, "bad VALUE ");
            text_add_quoted(error, arguments[i + 1]);
            text_printf(error,
                        " for port %s: expected a byte, 0 to 255, such as 10, FF, 0x1F or $1F",
                        arguments[i]);
            return false;
        }
        ++invocation->write_count;
    }
    return true;
}

static bool TakePorts(char* const* arguments, size_t count, struct invocation* invocation,
                      struct text_buffer* error) {
    const char* command = kCommandDefinitions[invocation->command].name;
    if (count == 0) {
        text_add(error, command);
        text_add(error, " needs a PORT");
        return false;
    }
    if (invocation->command == COMMAND_WATCH && count > 1) {
        return Unexpected(error, arguments[1], command);
    }
    invocation->ports = calloc(count, sizeof *invocation->ports);
    if (invocation->ports == NULL) {
        text_add(error, "out of memory");
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!parse_port_argument(arguments[i], &invocation->ports[i])) {
            return BadPort(error, arguments[i]);
        }
        ++invocation->port_count;
    }
    return true;
}

/* The command's own arguments, into the invocation. */
static bool TakeCommandArguments(const struct typed_command_line* typed,
                                 struct invocation* invocation, struct text_buffer* error) {
    char* const* arguments = typed->arguments;
    const size_t count = typed->argument_count;
    switch (invocation->command) {
        case COMMAND_LIST:
            return count == 0 || Unexpected(error, arguments[0], "list");
        case COMMAND_MODE:
            return TakeMode(arguments, count, invocation, error);
        case COMMAND_WRITE:
            return TakeWrites(arguments, count, invocation, error);
        case COMMAND_READ:
        case COMMAND_WATCH:
            return TakePorts(arguments, count, invocation, error);
        case COMMAND_GET:
        case COMMAND_SET:
        case COMMAND_TOGGLE:
        case COMMAND_MON:
        case COMMAND_DIRECTION:
            return take_line_arguments(arguments, count, typed->values[OPTION_LINES], invocation,
                                       error);
        case COMMAND_INFO:
            return count == 0 ? take_line_names(typed->values[OPTION_LINES], invocation, error)
                              : Unexpected(error, arguments[0], "info");
        case COMMAND_EEPROM: {
            const struct eeprom_words words = {arguments,       count,
                                               typed->given,    typed->values,
                                               typed->repeated, typed->repeated_count};
            return take_eeprom_arguments(&words, invocation, error);
        }
        case COMMAND_HELP:
        case COMMAND_VERSION:
            break;
    }
    return true;
}

/* The variable only matters where a board is opened; list shows every board, whatever it
 * says. */
static bool TakeBoardVariable(const char* variable, struct invocation* invocation,
                              struct text_buffer* error) {
    if (invocation->board_selector != NULL || variable == NULL ||
        invocation->command == COMMAND_LIST) {
        return true;
    }
    return ChooseBoard(variable, "FX2_CONTROL_BOARD", "=", invocation, error);
}

static bool CheckTyped(const struct typed_command_line* typed, const char* board_variable,
                       struct invocation* invocation, struct text_buffer* error) {
    if (!typed->command_given) {
        text_add(error, "no command: expected ");
        AddCommandNames(error, FOR_EVERY_COMMAND, " or ");
        return false;
    }
    invocation->command = typed->command;
    if (!TakeBoardAndMode(typed, invocation, error) ||
        !TakeClockAndQuiet(typed, invocation, error) ||
        !TakeWatchOptions(typed, invocation, error) || !TakeMonOptions(typed, invocation, error)) {
        return false;
    }
    invocation->numeric = typed->given[OPTION_NUMERIC];
    if (invocation->numeric && invocation->json) {
        text_add(error, "--numeric does not go with --json");
        return false;
    }
    return TakeCommandArguments(typed, invocation, error) &&
           TakeBoardVariable(board_variable, invocation, error);
}

bool parse_arguments(int argc, char* const* argv, const char* board_variable,
                     struct invocation* invocation, struct text_buffer* error) {
    invocation_init(invocation);
    struct typed_command_line typed = {.asked = COMMAND_LIST, .error = error};
    typed.arguments = calloc(argc > 0 ? (size_t)argc : 1, sizeof *typed.arguments);
    typed.repeated = calloc(argc > 0 ? (size_t)argc : 1, sizeof *typed.repeated);
    if (typed.arguments == NULL || typed.repeated == NULL) {
        free(typed.arguments);
        free(typed.repeated);
        text_add(error, "out of memory");
        return false;
    }
    ReadWords(argc, argv, &typed);
    bool checked = false;
    if (typed.asked == COMMAND_HELP || typed.asked == COMMAND_VERSION) {
        text_clear(error);
        invocation->command = typed.asked;
        checked = true;
    } else if (!typed.failed) {
        checked = CheckTyped(&typed, board_variable, invocation, error);
    }
    free(typed.arguments);
    free(typed.repeated);
    return checked;
}
