// One open board: its device handle on the driver's shared libusb context, and the
// vendor-request control.
#pragma once

#include <string>

#include "driver/shared_libusb_context.h"
#include "platform/device.h"

struct libusb_device_handle;

class EzusbDevice final : public Device {
public:
    // Takes ownership of handle and keeps the context alive while it is open; description names
    // the board in messages; each transfer may take up to transferTimeoutMs.
    EzusbDevice(LibusbContextReference context, libusb_device_handle* handle,
                std::string description, unsigned transferTimeoutMs);
    ~EzusbDevice() override;
    EzusbDevice(const EzusbDevice&) = delete;
    EzusbDevice& operator=(const EzusbDevice&) = delete;

    // Only the vendor-request control with its 10-byte record is served; it makes one control
    // transfer whose data stage is the output buffer (up to 0xFFFF bytes), read into it when the
    // record's direction is to the host, sent from it otherwise. bytesReturned is the count that
    // the transfer moved. Anything else fails without touching the board. A failure sets
    // GetLastError: ERROR_INVALID_PARAMETER, or what the transfer's error means (transfer_error.h).
    bool IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                   DWORD& bytesReturned) override;
    bool Close() override;

private:
    void Release();

    LibusbContextReference context_;
    libusb_device_handle* handle_;
    std::string description_;
    unsigned transferTimeoutMs_;
};
