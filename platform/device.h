// What the device calls expect of whatever serves a device name.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/win_types.h"

// One open device, owned by the handle table from CreateFileA until a CloseHandle that succeeds.
class Device {
public:
    virtual ~Device() = default;

    // Carries one I/O control request. Gets the caller's buffers as they are (either may be null
    // with a size of 0). On success returns true and sets bytesReturned to the number of bytes
    // written into the output buffer; on any failure returns false, and what it wrote is not
    // looked at; it may say why with SetLastError (last_error.h). Must return: a device that
    // cannot complete a request in bounded time fails it.
    virtual bool IoControl(DWORD code, const void* input, DWORD inputSize, void* output,
                           DWORD outputSize, DWORD& bytesReturned) = 0;

    // Releases the device. Returning false keeps the handle open and the device in the table.
    virtual bool Close() { return true; }
};

// Opens the device behind a name (the part of the path after "\\.\"), or returns null.
using DeviceOpener = std::function<std::unique_ptr<Device>(std::string_view name)>;
