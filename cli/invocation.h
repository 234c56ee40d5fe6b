/* What a command line asks fx2ctl to do, checked: the command, the board, the mode word to send
 * first and the command's own arguments and options, every one of them typed. */
#ifndef FX2CTL_INVOCATION_H
#define FX2CTL_INVOCATION_H

#include <fx2control.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* In the order --help lists them; help and version are the two that need no board. */
enum fx2ctl_command {
    COMMAND_LIST,
    COMMAND_MODE,
    COMMAND_WRITE,
    COMMAND_READ,
    COMMAND_WATCH,
    COMMAND_GET,
    COMMAND_SET,
    COMMAND_TOGGLE,
    COMMAND_MON,
    COMMAND_DIRECTION,
    COMMAND_INFO,
    COMMAND_EEPROM,
    COMMAND_HELP,
    COMMAND_VERSION
};
#define FX2CTL_BOARD_COMMANDS 12

/* How mon and watch say when they saw something: CLOCK_MONOTONIC's seconds (mon's default), UTC,
 * or local time with its offset from UTC (watch's default). */
enum edge_clock { EDGE_CLOCK_MONOTONIC, EDGE_CLOCK_UTC, EDGE_CLOCK_LOCAL };

struct port_write {
    uint8_t port;
    uint8_t value;
};

/* A line as the person named it ("relay1", "a3"), and the line it stands for. */
struct named_line {
    char* name;
    unsigned line;
};

/* What eeprom does, its first argument. */
enum eeprom_action {
    EEPROM_INFO,
    EEPROM_READ,
    EEPROM_WRITE,
    EEPROM_VERIFY,
    EEPROM_FLASH,
    EEPROM_ERASE
};

struct eeprom_request {
    enum eeprom_action action;
    const char* file;     /* read's, write's and verify's FILE */
    const char* backup;   /* --backup FILE: write, flash and erase go ahead once it is checked */
    bool force;           /* --force: they go ahead without one */
    const char* firmware; /* flash --firmware FILE; NULL: the installed one */
    struct fx2_eeprom_settings settings; /* flash's --serial, --name and --power-on */
};

/* The window's mode word. */
#define WINDOW_MODE_WORD FX2_MODE_WORD_DEFAULT

struct invocation {
    enum fx2ctl_command command;
    /* --board, else FX2_CONTROL_BOARD; none: the first board. The selector, and how the person
     * said it for messages ("--board 1-1.4", "FX2_CONTROL_BOARD=1"). */
    const char* board_selector;
    char* board_said_as;
    /* Sent before read, write, watch and the line commands, unless --no-mode; before info only
     * when --mode asks. */
    bool send_mode;
    uint16_t mode_first;
    bool json;
    uint16_t mode_word; /* mode's WORD */
    uint8_t* ports;     /* read's; watch's one */
    size_t port_count;
    struct port_write* writes; /* write's, in order */
    size_t write_count;
    uint32_t interval_ms; /* watch */
    bool has_count;       /* watch: lines before it ends; mon: edges */
    uint32_t count;
    struct named_line* lines; /* get's, set's, toggle's, direction's and mon's, in order */
    size_t line_count;
    unsigned* levels;     /* set's, one for each line */
    unsigned* directions; /* direction's, FX2_DIRECTION_ values, one for each line */
    /* info's names of lines, to show each line by; NULL when there are none. */
    fx2_line_names* names;
    bool quiet;   /* watch and mon -q: no output */
    bool numeric; /* get --numeric */
    int edges;    /* mon --edges */
    uint64_t period_ns;
    uint64_t debounce_ns;
    enum edge_clock edge_clock; /* mon's; watch's, which is EDGE_CLOCK_LOCAL but for --utc */
    const char* edge_format;    /* mon --format, or NULL */
    struct eeprom_request eeprom;
};

/* The defaults: the first board, the window's mode word sent first, watch every 100 ms, mon
 * every 10 ms for both edges. */
void invocation_init(struct invocation* invocation);
void invocation_free(struct invocation* invocation);

#ifdef __cplusplus
}
#endif

#endif
