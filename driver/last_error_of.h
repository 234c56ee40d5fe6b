// What a failure tells the caller of the device calls (GetLastError), so that a program can say
// more than "failed": whether there is no board, it may not be opened, or the board itself
// refused the request. The core's code, in the platform's words.
#pragma once

#include "platform/win_types.h"

// FX2_ERROR_NO_BOARD is ERROR_FILE_NOT_FOUND, _ACCESS ERROR_ACCESS_DENIED, _BUSY ERROR_BUSY,
// _REFUSED (a stall) ERROR_GEN_FAILURE, _TIMEOUT ERROR_SEM_TIMEOUT, _GONE
// ERROR_DEVICE_NOT_CONNECTED, _INVALID_ARGUMENT (a malformed selector or USB ID list)
// ERROR_INVALID_NAME, _NO_RESOURCES ERROR_NOT_ENOUGH_MEMORY, anything else ERROR_IO_DEVICE.
DWORD LastErrorOf(int code);
