/* What the core keeps of an open board, for its own files alone. */
#ifndef FX2_CORE_BOARD_STATE_H
#define FX2_CORE_BOARD_STATE_H

#include <libusb.h>

#include "core/board_selector.h"

struct core_board {
    libusb_device_handle* handle;
    /* Where it is plugged in, "1-1", as the sentences name it. */
    char where[CORE_PLACE_TEXT_SIZE];
    unsigned timeout_ms;
};

#endif
