// Why the latest device call of this thread failed, as the platform these calls stand in for
// keeps it: a failing call sets it, a device sets it for the requests it fails, and the caller
// reads it right after the failure. A program that only needs success or failure never reads it.
#pragma once

#include "platform/win_types.h"

constexpr DWORD ERROR_SUCCESS = 0;
// No device behind the name: no board with matching IDs, or none where a selector points.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
// The device refused the request (on USB: it stalled it).
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
// The device did not answer in time.
constexpr DWORD ERROR_SEM_TIMEOUT = 121;
// A device name, or the board selector that says which board a name stands for, is malformed.
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

namespace last_error_detail {
inline thread_local DWORD lastError = ERROR_SUCCESS;
}

inline DWORD GetLastError() { return last_error_detail::lastError; }
inline void SetLastError(DWORD error) { last_error_detail::lastError = error; }
