// The driver's one libusb context, shared by every open board. It is made when the first board
// is opened and ended when the last one is closed: a board kept open costs only its device node,
// and once every board is closed nothing of libusb is left in the process.
#pragma once

#include <memory>

struct libusb_context;

// Holding one keeps the context alive; the last one to go ends it.
using LibusbContextReference = std::shared_ptr<libusb_context>;

// The context, made now if no reference to it is held. On failure returns null and sets
// libusbError to what libusb_init returned.
LibusbContextReference AcquireLibusbContext(int& libusbError);
