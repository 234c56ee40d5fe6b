// The first steps of opening a board and of listing them, taken once for both: the USB IDs to
// look for, the shared libusb context, libusb's device list and the boards in it.
#pragma once

#include <optional>
#include <vector>

#include "driver/board_search.h"
#include "driver/descriptor_shortage.h"
#include "driver/shared_libusb_context.h"
#include "usb_id/usb_id_list.h"

struct BoardLookup {
    std::vector<UsbId> ids;
    // Shared by every open board; if none is open it is made now, so that it sees the devices
    // attached by then, and it ends with the lookup if nothing keeps it.
    LibusbContextReference context;
    DeviceListOwner list;
    BoardSearch search;
};

// Looks. Writes the driver's reason line and returns nothing when it could not look at all (the
// IDs are malformed, libusb could not start or list the devices), with libusbError set to
// libusb's error (LIBUSB_ERROR_INVALID_PARAM for malformed IDs). Reports the devices it had to
// skip. shortage watches the calls made meanwhile.
std::optional<BoardLookup> LookForBoards(const DescriptorShortageWatch& shortage, int& libusbError);
