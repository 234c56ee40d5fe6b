#include "board/usb_board.h"

#include <string>

#include "board/vendor_request_block.h"
#include "platform/device_calls.h"

UsbBoard::UsbBoard() : handle(INVALID_HANDLE_VALUE) {}

HANDLE UsbBoard::Open(std::string_view name) {
    if (name.size() > kMaxDeviceNameLength) {
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = "\\\\.\\" + std::string(name);
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

BOOL UsbBoard::Close(HANDLE h) {
    const BOOL closed = CloseHandle(h);
    if (closed != 0) {
        handle = INVALID_HANDLE_VALUE;
    }
    return closed;
}

BOOL UsbBoard::VendorRequest(HANDLE h, std::uint8_t direction, std::uint8_t recipient,
                             std::uint8_t request, std::uint16_t value, std::uint16_t index,
                             std::uint8_t* replyBuffer, DWORD replyLength, DWORD* byteCount) {
    VendorRequestBlock block;
    block.direction = direction;
    block.requestType = VENDOR_REQUEST_TYPE;
    block.recipient = recipient;
    block.request = request;
    block.value = value;
    block.index = index;
    return DeviceIoControl(h, VendorRequestIoctl, &block, sizeof block, replyBuffer, replyLength,
                           byteCount, nullptr);
}
