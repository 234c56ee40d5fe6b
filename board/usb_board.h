// The program's whole connection to the board: one open device and one request at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/mode_setting.h"
#include "platform/win_types.h"

// The device name the window opens: the board a person chose, else the first one attached. The
// driver decides which board stands behind it.
inline constexpr const char* kBoardDeviceName = "Ezusb-0";

class UsbBoard {
public:
    // Closed: no device open.
    UsbBoard();

    // Opens "\\.\" followed by name and returns the new handle, or INVALID_HANDLE_VALUE. Does not
    // store it: the caller does. A name longer than kMaxDeviceNameLength fails.
    HANDLE Open(std::string_view name);

    // Closes h; on success the board is closed. Returns the platform's outcome.
    BOOL Close(HANDLE h);

    // Sends one vendor request through the driver and returns its outcome. Touches no field of
    // the object.
    BOOL VendorRequest(HANDLE h, std::uint8_t direction, std::uint8_t recipient,
                       std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       std::uint8_t* replyBuffer, DWORD replyLength, DWORD* byteCount);

    // The board requests. Each returns -1 on failure and records the outcome in lastResult.
    std::int32_t SetMode(ModeSetting setting);                      // the mode word on success
    std::int32_t WritePort(std::uint8_t port, std::uint8_t value);  // 0 on success
    std::int32_t ReadPort(std::uint8_t port);  // reply[1] * 256 + reply[0] on success

    // A device path is built in 80 bytes: "\\.\", the name and a terminating zero.
    static constexpr std::size_t kMaxDeviceNameLength = 75;

    HANDLE handle;
    std::uint8_t reply[2] = {0, 0};  // [0] low byte, [1] high byte
    DWORD bytesReturned = 0;         // what the driver reported; nothing reads it
    BOOL lastResult = 0;
};
