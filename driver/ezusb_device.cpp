#include "driver/ezusb_device.h"

#include <libusb.h>

#include <limits>
#include <span>

#include "driver/failure_report.h"
#include "driver/last_error_of.h"
#include "driver/vendor_request_control.h"
#include "platform/last_error.h"

EzusbDevice::EzusbDevice(LibusbContextReference context, libusb_device_handle* handle,
                         std::string description, unsigned transferTimeoutMs)
    : context_(std::move(context)),
      handle_(handle),
      description_(std::move(description)),
      transferTimeoutMs_(transferTimeoutMs) {}

EzusbDevice::~EzusbDevice() { Release(); }

bool EzusbDevice::IoControl(DWORD code, const void* input, DWORD inputSize, void* output,
                            DWORD outputSize, DWORD& bytesReturned) {
    if (handle_ == nullptr || code != kVendorRequestControlCode ||
        inputSize != kVendorRequestRecordSize || input == nullptr ||
        outputSize > std::numeric_limits<std::uint16_t>::max() ||
        (output == nullptr && outputSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const ControlSetup setup =
        DecodeVendorRequestRecord(std::span<const std::uint8_t, kVendorRequestRecordSize>(
            static_cast<const std::uint8_t*>(input), kVendorRequestRecordSize));
    const int transferred =
        libusb_control_transfer(handle_, setup.requestType, setup.request, setup.value, setup.index,
                                static_cast<unsigned char*>(output),
                                static_cast<std::uint16_t>(outputSize), transferTimeoutMs_);
    if (transferred < 0) {
        ReportRequestFailure(description_, setup.request, transferred, transferTimeoutMs_);
        SetLastError(LastErrorOfTransfer(transferred));
        return false;
    }
    bytesReturned = static_cast<DWORD>(transferred);
    return true;
}

bool EzusbDevice::Close() {
    Release();
    return true;
}

void EzusbDevice::Release() {
    if (handle_ != nullptr) {
        libusb_close(handle_);
        handle_ = nullptr;
    }
    // The last board to go ends the context.
    context_.reset();
}
