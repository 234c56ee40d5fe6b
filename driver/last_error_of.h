// What a failure tells the caller of the device calls (GetLastError), so that a program can say
// more than "failed": whether there is no board, it may not be opened, or the board itself
// refused the request.
#pragma once

#include "platform/win_types.h"

// LIBUSB_ERROR_PIPE (a stall) is ERROR_GEN_FAILURE; a timeout ERROR_SEM_TIMEOUT; a board that is
// gone ERROR_DEVICE_NOT_CONNECTED; any other error ERROR_IO_DEVICE.
DWORD LastErrorOfTransfer(int libusbError);

// Looking for a board or opening it failed with libusbError (LIBUSB_ERROR_NOT_FOUND: no board
// there; LIBUSB_ERROR_INVALID_PARAM: the IDs or the selector are malformed), while the process
// was short of descriptorShortage (EMFILE, ENFILE or 0): ERROR_ACCESS_DENIED, ERROR_BUSY,
// ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_FILE_NOT_FOUND, ERROR_INVALID_NAME or
// ERROR_IO_DEVICE.
DWORD LastErrorOfOpen(int libusbError, int descriptorShortage);
