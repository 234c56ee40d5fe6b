/* Which attached board a person means when several are plugged in: the N-th with matching IDs,
 * or the one in a given USB socket, named by its bus and port path as the kernel names it
 * ("1-1.4": bus 1, port 1 of the root hub, port 4 of the hub there). A path stays the same when the
 * board is re-plugged into the same socket; an index can change whenever another board comes or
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
#define CORE_SELECTOR_FORM "a board's index, such as 0, or its bus and port path, such as 1-1.4"

/* USB allows five hubs between the root hub and a device; libusb reports up to seven ports. */
#define CORE_MAX_PORT_DEPTH 7

/* Where a device is plugged in: its bus, then the port numbers from the root hub down. */
struct core_place {
    uint8_t bus;
    uint8_t depth;
    uint8_t ports[CORE_MAX_PORT_DEPTH];
};

struct core_selector {
    bool by_path;
    unsigned index;         /* when not by_path */
    struct core_place path; /* when by_path */
};

/* The two forms a person writes (length bytes): an index, decimal digits only ("0", "12", up to
 * 2^31 - 1); or a path, the bus and then one to seven ports, each a decimal number from 1 to 255,
 * the bus followed by "-" and the ports separated by "." ("1-1.4"). Nothing else, not even
 * spaces: false for any other text. */
bool core_parse_selector(const char* text, size_t length, struct core_selector* selector);

/* "1-1.4", into text, which has CORE_PLACE_TEXT_SIZE bytes. Returns text. */
#define CORE_PLACE_TEXT_SIZE 32
char* core_format_place(const struct core_place* place, char* text);

bool core_same_place(const struct core_place* a, const struct core_place* b);

#ifdef __cplusplus
}
#endif

#endif
