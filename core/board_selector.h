/* Which attached board a person means when several are plugged in: the N-th with matching IDs,
 * the one in a given USB socket, named by its bus and port path as the kernel names it ("1-1.4":
 * bus 1, port 1 of the root hub, port 4 of the hub there), or the one with a given serial number
 * ("serial:RIG1"). A path stays the same when the board is re-plugged into the same socket, a
 * serial number wherever the board goes; an index can change whenever another board comes or
 * goes. */
#ifndef FX2_CORE_BOARD_SELECTOR_H
#define FX2_CORE_BOARD_SELECTOR_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Chooses the board when the program's own choice does not. */
#define CORE_BOARD_VARIABLE "FX2_CONTROL_BOARD"

/* What a selector looks like, for every sentence that asks for one. */
#define CORE_SELECTOR_FORM                                                                  \
    "a board's index, such as 0, its bus and port path, such as 1-1.4, or serial: and its " \
    "serial number, such as serial:RIG1"

/* What a serial selector starts with. */
#define CORE_SERIAL_PREFIX "serial:"
/* Room for a serial number a selector names: a USB string's 126 UTF-16 units in UTF-8, the NUL. */
#define CORE_SERIAL_SIZE (126 * 3 + 1)

/* USB allows five hubs between the root hub and a device; libusb reports up to seven ports. */
#define CORE_MAX_PORT_DEPTH 7

/* Where a device is plugged in: its bus, then the port numbers from the root hub down. */
struct core_place {
    uint8_t bus;
    uint8_t depth;
    uint8_t ports[CORE_MAX_PORT_DEPTH];
};

enum core_selector_kind { CORE_BY_INDEX, CORE_BY_PATH, CORE_BY_SERIAL };

struct core_selector {
    enum core_selector_kind kind;
    unsigned index;                /* CORE_BY_INDEX */
    struct core_place path;        /* CORE_BY_PATH */
    char serial[CORE_SERIAL_SIZE]; /* CORE_BY_SERIAL: the serial number string, UTF-8 */
};

/* The three forms a person writes (length bytes): an index, decimal digits only ("0", "12", up to
 * 2^31 - 1); a path, the bus and then one to seven ports, each a decimal number from 1 to 255,
 * the bus followed by "-" and the ports separated by "." ("1-1.4"); or "serial:" and a serial
 * number, which is the whole rest of the text, as the board gives it (1 to 378 bytes, no NUL).
 * Nothing else, not even spaces around the first two: false for any other text. */
bool core_parse_selector(const char* text, size_t length, struct core_selector* selector);

/* "1-1.4", into text, which has CORE_PLACE_TEXT_SIZE bytes. Returns text. */
#define CORE_PLACE_TEXT_SIZE 32
char* core_format_place(const struct core_place* place, char* text);

bool core_same_place(const struct core_place* a, const struct core_place* b);

#ifdef __cplusplus
}
#endif

#endif
