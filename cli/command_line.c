#include "cli/command_line.h"

#include <string.h>

#define PERIOD_FORM "a period, such as 10 (milliseconds), 500us, 10ms or 2s"
#define BUT(command) (FOR_EVERY_COMMAND & ~FOR_COMMAND(command))

const struct command_definition kCommandDefinitions[FX2CTL_BOARD_COMMANDS] = {
    [COMMAND_LIST] = {"list", "",
                      "one line per attached board:\nINDEX  BUS-PORTPATH  VID:PID  PRODUCT\n"
                      "then serial SERIAL and name NAME where it has them"},
    [COMMAND_MODE] = {"mode", "[WORD]", "send the mode word (default 0x0954) and print it"},
    [COMMAND_WRITE] = {"write", "PORT VALUE [PORT VALUE ...]", "write each byte, in order"},
    [COMMAND_READ] = {"read", "PORT [PORT ...]", "print each port's value"},
    [COMMAND_WATCH] = {"watch", "PORT",
                       "read PORT every MS milliseconds (default 100); print the local time and "
                       "the value at once and at each change, until N lines, SIGINT or SIGTERM"},
    [COMMAND_GET] = {"get", "LINE [LINE ...]",
                     "print each line's level, reading the board once where it can: "
                     "A3=1 relay1=0"},
    [COMMAND_SET] = {"set", "LINE=LEVEL [LINE=LEVEL ...]",
                     "set each line, one change of each port on the board, whose other pins "
                     "keep their levels; a line that is an input is refused"},
    [COMMAND_TOGGLE] = {"toggle", "LINE [LINE ...]",
                        "flip each line, one change of each port on the board"},
    [COMMAND_MON] = {"mon", "LINE [LINE ...]",
                     "read the lines every PERIOD (default 10ms) and print one line per edge: "
                     "the time, rising or falling, the line; until N edges, SIGINT or SIGTERM"},
    [COMMAND_DIRECTION] = {"direction", "LINE=DIRECTION [LINE=DIRECTION ...]",
                           "make each line an input or an output, the port's other pins kept"},
    [COMMAND_INFO] = {"info", "",
                      "one line per line of the board, as gpioinfo shows them: the line, its "
                      "name from the line names, its direction and its level; sends no mode "
                      "word but --mode's"},
    [COMMAND_EEPROM] = {"eeprom", "info|read FILE|write FILE|verify FILE|flash|erase",
                        "the board's boot EEPROM: what it is and what the board boots from it; "
                        "the whole part into FILE (a backup); FILE written back, or compared; "
                        "fx2-control's firmware written with a serial number, a name and the "
                        "lines' levels at power-up; the part made blank. write, flash and erase "
                        "want --backup of this board made first, or --force; they write in the "
                        "order that leaves a board losing its power half-way a blank chip, and "
                        "read everything back. Sends no mode word"},
};

#define MON_AND_WATCH (FOR_COMMAND(COMMAND_MON) | FOR_COMMAND(COMMAND_WATCH))
#define EEPROM FOR_COMMAND(COMMAND_EEPROM)
#define LINE_COMMANDS                                                                    \
    (FOR_COMMAND(COMMAND_GET) | FOR_COMMAND(COMMAND_SET) | FOR_COMMAND(COMMAND_TOGGLE) | \
     FOR_COMMAND(COMMAND_MON) | FOR_COMMAND(COMMAND_DIRECTION) | FOR_COMMAND(COMMAND_INFO))

const struct option_definition kOptionDefinitions[OPTION_ROWS] = {
    [OPTION_BOARD] = {"board", 0, NULL, "SELECTOR", BUT(COMMAND_LIST),
                      "the board: its index as list prints it (default 0), its bus and port "
                      "path, such as 1-1.4, or serial: and its serial number, such as "
                      "serial:RIG1",
                      NULL},
    [OPTION_MODE] = {"mode", 0, NULL, "WORD",
                     BUT(COMMAND_LIST) & BUT(COMMAND_MODE) & BUT(COMMAND_EEPROM),
                     "the mode word the commands but list, info, mode and eeprom send first "
                     "(default 0x0954); info sends it only when given",
                     "a mode word, 0 to 0xFFFF with bit 13 clear, written as a port value is "
                     "(0954 is decimal)"},
    [OPTION_NO_MODE] = {"no-mode", 0, NULL, NULL,
                        BUT(COMMAND_LIST) & BUT(COMMAND_MODE) & BUT(COMMAND_EEPROM),
                        "the commands but list, mode and eeprom send no mode word", NULL},
    [OPTION_JSON] = {"json", 0, NULL, NULL,
                     FOR_COMMAND(COMMAND_LIST) | FOR_COMMAND(COMMAND_READ) |
                         FOR_COMMAND(COMMAND_WATCH) | FOR_COMMAND(COMMAND_GET) |
                         FOR_COMMAND(COMMAND_MON) | FOR_COMMAND(COMMAND_INFO),
                     "list, read, watch, get, mon and info print one JSON object per line", NULL},
    [OPTION_LINES] = {"lines", 0, NULL, "FILE", LINE_COMMANDS | EEPROM,
                      "the line names for get, set, toggle, mon, direction, info and eeprom "
                      "flash --power-on (default $XDG_CONFIG_HOME/fx2-control/lines.conf)",
                      "a file of line names"},
    [OPTION_HELP] = {"help", 'h', NULL, NULL, FOR_EVERY_COMMAND, "print this help and exit", NULL},
    [OPTION_VERSION] = {"version", 'v', NULL, NULL, FOR_EVERY_COMMAND, "print the version and exit",
                        NULL},
    [OPTION_WATCH_INTERVAL] = {"interval", 0, NULL, "MS", FOR_COMMAND(COMMAND_WATCH), NULL,
                               "milliseconds, a whole number from 1 up"},
    [OPTION_WATCH_COUNT] = {"count", 'n', "num-events", "N", FOR_COMMAND(COMMAND_WATCH), NULL,
                            "a number of lines, a whole number from 1 up"},
    [OPTION_NUMERIC] = {"numeric", 0, NULL, NULL, FOR_COMMAND(COMMAND_GET), NULL, NULL},
    [OPTION_EDGES] = {"edges", 'e', NULL, "rising|falling|both", FOR_COMMAND(COMMAND_MON), NULL,
                      "rising, falling or both"},
    [OPTION_DEBOUNCE] = {"debounce", 'p', "debounce-period", "PERIOD", FOR_COMMAND(COMMAND_MON),
                         NULL, PERIOD_FORM},
    [OPTION_MON_INTERVAL] = {"interval", 0, NULL, "PERIOD", FOR_COMMAND(COMMAND_MON), NULL,
                             PERIOD_FORM},
    [OPTION_MON_COUNT] = {"count", 'n', "num-events", "N", FOR_COMMAND(COMMAND_MON), NULL,
                          "a number of edges, a whole number from 1 up"},
    [OPTION_UTC] = {"utc", 0, NULL, NULL, MON_AND_WATCH, NULL, NULL},
    [OPTION_LOCALTIME] = {"localtime", 0, NULL, NULL, MON_AND_WATCH, NULL, NULL},
    [OPTION_FORMAT] = {"format", 'F', NULL, "FMT", FOR_COMMAND(COMMAND_MON), NULL,
                       "a format, such as '%S %E %l'"},
    [OPTION_QUIET] = {"quiet", 'q', NULL, NULL, MON_AND_WATCH, NULL, NULL},
    [OPTION_SERIAL] = {"serial", 0, NULL, "S", EEPROM, NULL, "a serial number"},
    [OPTION_NAME] = {"name", 0, NULL, "N", EEPROM, NULL, "a name"},
    [OPTION_POWER_ON] = {"power-on", 0, NULL, "LINE=LEVEL", EEPROM, NULL, "LINE=LEVEL", true},
    [OPTION_FIRMWARE] = {"firmware", 0, NULL, "FILE", EEPROM, NULL, "a firmware (Intel HEX)"},
    [OPTION_BACKUP] = {"backup", 0, NULL, "FILE", EEPROM, NULL, "a backup of the EEPROM"},
    [OPTION_FORCE] = {"force", 0, NULL, NULL, EEPROM, NULL, NULL},
};

enum option_row option_row_for(const char* name, enum fx2ctl_command command) {
    for (unsigned row = 0; row < OPTION_ROWS; ++row) {
        if (strcmp(kOptionDefinitions[row].name, name) == 0 &&
            (kOptionDefinitions[row].commands & FOR_COMMAND(command)) != 0) {
            return (enum option_row)row;
        }
    }
    return OPTION_ROWS;
}

const char* option_name_of_letter(char letter) {
    for (unsigned row = 0; row < OPTION_ROWS; ++row) {
        if (letter != 0 && kOptionDefinitions[row].letter == letter) {
            return kOptionDefinitions[row].name;
        }
    }
    return NULL;
}

/* The layout of --help. */

#define HELP_WIDTH 88
#define COMMAND_COLUMN 31
#define OPTION_COLUMN 21
#define SYNOPSIS_INDENT 6

static const char kDescription[] =
    "Drives a USB input/output board built on an FX2-class USB microcontroller from the\n"
    "command line, the way the fx2-control window does.";

static const char kOptionsHeading[] =
    "Options (before COMMAND, or after it where the command takes them; '--' ends them):";

static const char kFooter[] =
    "PORT is A to E or 0 to 4. VALUE (0 to 255) and WORD (0 to 0xFFFF, bit 13 clear) are\n"
    "read as the window reads its fields: decimal first, then hexadecimal, so 10 is ten,\n"
    "FF is 255, 0x1F, $1F and x1F are 31.\n"
    "\n"
    "LINE is a pin, A0 to E7 (port and bit, either case), or a NAME from the line names:\n"
    "--lines FILE, else $XDG_CONFIG_HOME/fx2-control/lines.conf (~/.config/...) if it\n"
    "exists, with lines of NAME = LINE ('#' starts a comment). LEVEL is 1 or 0, on or off,\n"
    "high or low, true or false, active or inactive. DIRECTION is input or output (in,\n"
    "out). PERIOD is 10 (milliseconds), 500us, 10ms or 2s. mon's time is CLOCK_MONOTONIC's\n"
    "seconds; --utc and --localtime (with its offset from UTC) say it in calendar time, as\n"
    "watch does; --format FMT takes %l (the line), %E (rising, falling), %e (1, 2), %S\n"
    "(seconds), %U (UTC), %L (local time) and %%. mon polls: a pulse shorter than PERIOD\n"
    "can be missed, and an edge's time is when the board was read, not when the pin\n"
    "changed. A board whose firmware offers only the window's three requests has each port\n"
    "read and written back for set and toggle, and refuses direction.\n"
    "\n"
    "Exit status: 0 done, 1 the board could not be opened or a request failed (the reason\n"
    "is on standard error), 2 bad usage or a malformed FX2_CONTROL_BOARD or\n"
    "FX2_CONTROL_USB_IDS (nothing is sent to the board).\n"
    "\n"
    "Environment:\n"
    "  FX2_CONTROL_BOARD     the board when --board is not given\n"
    "  FX2_CONTROL_USB_IDS   the boards' USB IDs, VID:PID[,VID:PID...] (default 04b4:8613)";

static void AddSpaces(struct text_buffer* text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        text_add_char(text, ' ');
    }
}

/* The length of the last line of text as --help shows it: its first line comes after the two
 * spaces of an entry. */
static size_t LastLineLength(const struct text_buffer* text) {
    const char* last = strrchr(text_of(text), '\n');
    return last == NULL ? 2 + text->length : text->length - (size_t)(last + 1 - text->data);
}

/* Adds the paragraph (one line of a description) as lines that fit HELP_WIDTH from column, each
 * but the first indented to it; a paragraph that fits keeps its own spacing
 * ("INDEX  BUS-PORTPATH"). */
static void AddWrapped(struct text_buffer* help, const char* paragraph, size_t length,
                       size_t column, bool* first) {
    const char* end = paragraph + length;
    const char* at = paragraph;
    while (at < end) {
        size_t taken = (size_t)(end - at);
        if (column + taken > HELP_WIDTH) {
            /* Whole words up to the width; a word longer than the width stands alone. */
            taken = 0;
            for (const char* space = at; space <= end; ++space) {
                if (space == end || *space == ' ') {
                    const size_t upTo = (size_t)(space - at);
                    if (taken > 0 && column + upTo > HELP_WIDTH) {
                        break;
                    }
                    taken = upTo;
                }
            }
        }
        if (!*first) {
            text_add_char(help, '\n');
            AddSpaces(help, column);
        }
        *first = false;
        text_add_bytes(help, at, taken);
        at += taken;
        while (at < end && *at == ' ') {
            ++at;
        }
    }
}

/* "  NAME   description", the description wrapped at HELP_WIDTH and indented to column; a name
 * too long for its column puts the description on the next line. The name may be several
 * lines. */
static void AddEntry(struct text_buffer* help, const struct text_buffer* name,
                     const char* description, size_t column) {
    text_add(help, "  ");
    const size_t lastLine = LastLineLength(name);
    text_add(help, text_of(name));
    if (lastLine + 1 > column) {
        text_add_char(help, '\n');
        AddSpaces(help, column);
    } else {
        AddSpaces(help, column - lastLine);
    }
    bool first = true;
    for (const char* paragraph = description;;) {
        const char* newline = strchr(paragraph, '\n');
        const size_t length = newline == NULL ? strlen(paragraph) : (size_t)(newline - paragraph);
        AddWrapped(help, paragraph, length, column, &first);
        if (newline == NULL) {
            break;
        }
        paragraph = newline + 1;
    }
    text_add_char(help, '\n');
}

/* "--interval MS", "-h, --help", "-n, --count, --num-events N". */
static void AddOptionSynopsis(struct text_buffer* synopsis,
                              const struct option_definition* option) {
    if (option->letter != 0) {
        text_printf(synopsis, "-%c, ", option->letter);
    }
    text_add(synopsis, "--");
    text_add(synopsis, option->name);
    if (option->alias != NULL) {
        text_add(synopsis, ", --");
        text_add(synopsis, option->alias);
    }
    if (option->value_name != NULL) {
        text_add_char(synopsis, ' ');
        text_add(synopsis, option->value_name);
    }
}

/* Adds a part of a command's synopsis: on the line so far if it fits HELP_WIDTH, else on a new
 * line indented further; a part is never broken. */
static void AddSynopsisPart(struct text_buffer* synopsis, const char* part) {
    const size_t lineLength = LastLineLength(synopsis);
    if (synopsis->length > 0 && lineLength + 1 + strlen(part) > HELP_WIDTH) {
        text_add_char(synopsis, '\n');
        AddSpaces(synopsis, SYNOPSIS_INDENT);
    } else if (synopsis->length > 0) {
        text_add_char(synopsis, ' ');
    }
    text_add(synopsis, part);
}

void add_fx2ctl_help(struct text_buffer* help) {
    text_add(help, "Usage: fx2ctl [OPTIONS] COMMAND [ARGUMENTS]\n\n");
    text_add(help, kDescription);
    text_add(help, "\n\nCommands:\n");
    struct text_buffer synopsis = {0};
    struct text_buffer part = {0};
    for (unsigned command = 0; command < FX2CTL_BOARD_COMMANDS; ++command) {
        const struct command_definition* definition = &kCommandDefinitions[command];
        text_clear(&synopsis);
        AddSynopsisPart(&synopsis, definition->name);
        if (definition->arguments[0] != '\0') {
            AddSynopsisPart(&synopsis, definition->arguments);
        }
        /* Its own options; those that may also come before the word are told of below. */
        for (unsigned row = 0; row < OPTION_ROWS; ++row) {
            const struct option_definition* option = &kOptionDefinitions[row];
            if (option->description == NULL && (option->commands & FOR_COMMAND(command)) != 0) {
                text_clear(&part);
                text_add_char(&part, '[');
                AddOptionSynopsis(&part, option);
                text_add(&part, option->repeated ? "]..." : "]");
                AddSynopsisPart(&synopsis, text_of(&part));
            }
        }
        AddEntry(help, &synopsis, definition->description, COMMAND_COLUMN);
    }
    text_add_char(help, '\n');
    text_add(help, kOptionsHeading);
    text_add_char(help, '\n');
    for (unsigned row = 0; row < OPTION_ROWS; ++row) {
        const struct option_definition* option = &kOptionDefinitions[row];
        if (option->description != NULL) {
            text_clear(&synopsis);
            AddOptionSynopsis(&synopsis, option);
            AddEntry(help, &synopsis, option->description, OPTION_COLUMN);
        }
    }
    text_add_char(help, '\n');
    text_add(help, kFooter);
    text_free(&part);
    text_free(&synopsis);
}
