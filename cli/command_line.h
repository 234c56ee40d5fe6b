/* fx2ctl's command line, defined once: its commands and its options, which the parser reads and
 * --help shows.
 *
 *   fx2ctl [OPTIONS] COMMAND [ARGUMENT | OPTION]...
 *
 * The options of the board (--board, --mode, --no-mode) and of the output (--json, --lines) may
 * come before the command word, for whichever command comes, or after it where that command
 * takes them; a command's own options (watch's --interval and --count, get's --numeric, mon's)
 * come after its word. Where libgpiod's tools have the same option, its short letter and long
 * name are taken too (mon -n and --num-events beside --count). Every other word is an argument, so
 * "write B -0x10" writes 16. Options take their value as the next word or after "="
 * (--board=1-1.4); "--" ends the options. */
#ifndef FX2CTL_COMMAND_LINE_H
#define FX2CTL_COMMAND_LINE_H

#include <stdbool.h>

#include "cli/invocation.h"
#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

struct command_definition {
    const char* name;
    const char* arguments; /* "PORT [PORT ...]" */
    const char* description;
};

/* Indexed by enum fx2ctl_command, the board commands only. */
extern const struct command_definition kCommandDefinitions[FX2CTL_BOARD_COMMANDS];

/* The commands an option goes with. */
#define FOR_COMMAND(command) (1u << (command))
#define FOR_EVERY_COMMAND ((1u << FX2CTL_BOARD_COMMANDS) - 1)

/* One option of one or more commands. Two rows may share a name when its value differs by
 * command (watch's --interval MS, mon's --interval PERIOD). */
enum option_row {
    OPTION_BOARD,
    OPTION_MODE,
    OPTION_NO_MODE,
    OPTION_JSON,
    OPTION_LINES,
    OPTION_HELP,
    OPTION_VERSION,
    OPTION_WATCH_INTERVAL,
    OPTION_WATCH_COUNT,
    OPTION_NUMERIC,
    OPTION_EDGES,
    OPTION_DEBOUNCE,
    OPTION_MON_INTERVAL,
    OPTION_MON_COUNT,
    OPTION_UTC,
    OPTION_LOCALTIME,
    OPTION_FORMAT,
    OPTION_QUIET,
    OPTION_SERIAL,
    OPTION_NAME,
    OPTION_POWER_ON,
    OPTION_FIRMWARE,
    OPTION_BACKUP,
    OPTION_FORCE,
    OPTION_ROWS
};

struct option_definition {
    const char* name;       /* "board": --board */
    char letter;            /* 'h': -h as well, or 0 */
    const char* alias;      /* "num-events": --num-events as well, or NULL */
    const char* value_name; /* "SELECTOR", or NULL for a flag */
    unsigned commands;      /* FOR_COMMAND(...) of those it goes with after the word */
    /* Shown under "Options" and taken before the command word too; otherwise it is shown in
     * its commands' synopses. */
    const char* description;
    /* What its value must be, after "expected" in a complaint; NULL where the library says it
     * (the board selector). */
    const char* expected;
    /* It may be given again and again, each value one more (--power-on B0=1 --power-on B1=0). */
    bool repeated;
};

extern const struct option_definition kOptionDefinitions[OPTION_ROWS];

/* The row of the option called name that goes with command, or OPTION_ROWS. */
enum option_row option_row_for(const char* name, enum fx2ctl_command command);

/* The option's name that the short letter stands for, or NULL. */
const char* option_name_of_letter(char letter);

/* --help's text, ending without a newline. */
void add_fx2ctl_help(struct text_buffer* help);

#ifdef __cplusplus
}
#endif

#endif
