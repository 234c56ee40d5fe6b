// What a failed control transfer tells the caller of the device calls (GetLastError), so that a
// program can say more than "failed": above all whether the board itself refused the request.
#pragma once

#include "platform/win_types.h"

// LIBUSB_ERROR_PIPE (a stall) is ERROR_GEN_FAILURE; a timeout ERROR_SEM_TIMEOUT; a board that is
// gone ERROR_DEVICE_NOT_CONNECTED; any other error ERROR_IO_DEVICE.
DWORD LastErrorOfTransfer(int libusbError);
