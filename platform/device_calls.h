// Our stand-in for the operating system's device calls: same names, arguments and meanings.
// Several threads may use them at once, each with its own handles; one handle's requests and
// its close must not overlap, as a device serves one request at a time.
#pragma once

#include "platform/win_types.h"

// Opens "\\.\NAME". Only existing devices can be opened (OPEN_EXISTING) and only synchronously
// (no flags, no template, no security attributes). Returns a new handle, never reused, or
// INVALID_HANDLE_VALUE when the path is malformed or nothing serves the name; GetLastError then
// tells why: ERROR_INVALID_PARAMETER, ERROR_INVALID_NAME, ERROR_FILE_NOT_FOUND, or the reason
// the device's driver gave (ERROR_ACCESS_DENIED, ...).
HANDLE CreateFileA(LPCSTR path, DWORD desiredAccess, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);

// Hands one I/O control request to the device behind the handle and returns its outcome
// (non-zero is success). Fails without reaching a device for an unknown handle or an overlapped
// request. bytesReturned, when not null, is set to 0 on failure. On failure GetLastError
// (last_error.h) tells why: ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, or the device's own
// reason, ERROR_GEN_FAILURE when it gave none.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     OVERLAPPED* overlapped);

// Closes a handle. Fails (returns 0) for INVALID_HANDLE_VALUE or a handle that is not open
// (ERROR_INVALID_HANDLE), and when the device refuses to close, in which case the handle stays
// open.
BOOL CloseHandle(HANDLE object);
