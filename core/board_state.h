/* What the core keeps of an open board, for its own files alone. */
#ifndef FX2_CORE_BOARD_STATE_H
#define FX2_CORE_BOARD_STATE_H

#include <libusb.h>

#include "core/board_selector.h"
#include "usb_id/usb_id.h"

struct core_board {
    libusb_device_handle* handle;
    /* Where it is plugged in, "1-1", as the sentences name it. */
    char where[CORE_PLACE_TEXT_SIZE];
    unsigned timeout_ms;
    /* What the search found it as, for saying which board it is. */
    unsigned index;
    struct usb_id id;
    uint8_t product_string;
    uint8_t serial_number_string;
    uint8_t name_string;
};

#endif
