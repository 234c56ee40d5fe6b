/* The search for boards among the devices libusb lists: which devices count (their USB IDs) and
 * in which order, shared by opening a board and by listing them. */
#ifndef FX2_CORE_BOARD_SEARCH_H
#define FX2_CORE_BOARD_SEARCH_H

#include <libusb.h>
#include <stddef.h>
#include <stdint.h>

#include "core/board_selector.h"
#include "usb_id/usb_id.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One attached device with matching IDs. */
struct core_found_board {
    libusb_device* device; /* valid while the search is */
    struct usb_id id;
    struct core_place place;
    uint8_t address;
    uint8_t product_string;       /* iProduct: the index of its product string, 0 for none */
    uint8_t serial_number_string; /* iSerialNumber, the same way */
    uint8_t name_string; /* its configuration's iConfiguration: the board's name, 0 for none */
};

struct core_search {
    struct usb_id* ids; /* FX2_CONTROL_USB_IDS's, else the default */
    size_t id_count;
    libusb_context* context; /* the shared one, held while the search is */
    libusb_device** devices;
    /* By bus number, then port path, then device address: the order indexes count them in. */
    struct core_found_board* found;
    size_t found_count;
};

/* Looks: the IDs, the shared context, libusb's device list and the boards in it; says which
 * devices it had to skip (their descriptor could not be read) in a line of the log. Returns 0, or
 * FX2_ERROR_INVALID_ARGUMENT (a malformed FX2_CONTROL_USB_IDS), FX2_ERROR_IO (libusb could not
 * start or list the devices) or FX2_ERROR_NO_RESOURCES, with the reason logged; then there is
 * nothing to end. Watch for a descriptor shortage (descriptor_shortage.h) before. */
int core_look_for_boards(struct core_search* search);

/* Lets go of what a search that succeeded holds. */
void core_end_search(struct core_search* search);

/* The board an index or path selector names among those found, or NULL (board_by_serial.h has
 * the serial numbers'). */
const struct core_found_board* core_select_board(const struct core_search* search,
                                                 const struct core_selector* selector);

/* Why libusb would not open the board at where, as a sentence into text (size bytes): the udev
 * rule to install for LIBUSB_ERROR_ACCESS, who may hold it for LIBUSB_ERROR_BUSY, else "cannot
 * open the board at 1-1: " and the error. Returns text. */
char* core_name_refused_open(char* text, size_t size, const char* where, int libusb_error);

/* "04b4:8613 and 1234:5678", the IDs looked for, into text (size bytes). Returns text. */
char* core_name_ids(char* text, size_t size, const struct core_search* search);

#ifdef __cplusplus
}
#endif

#endif
