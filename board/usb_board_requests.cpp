#include "board/request_codes.h"
#include "board/usb_board.h"

namespace {
constexpr std::int32_t kRequestFailed = -1;
}

// Every request offers the board exactly the data stage its answers fill.
static_assert(sizeof UsbBoard::reply == BOARD_REPLY_LENGTH);

std::int32_t UsbBoard::SetMode(ModeSetting setting) {
    const std::uint16_t word = ModeWord(setting);
    lastResult = VendorRequest(handle, DIRECTION_TO_HOST, RECIPIENT_DEVICE, MODE_REQUEST, word, 0,
                               reply, sizeof reply, &bytesReturned);
    return lastResult != 0 ? word : kRequestFailed;
}

std::int32_t UsbBoard::WritePort(std::uint8_t port, std::uint8_t value) {
    lastResult = VendorRequest(handle, DIRECTION_TO_HOST, RECIPIENT_DEVICE, WRITE_PORT_REQUEST,
                               value, port & PORT_NUMBER_MASK, reply, sizeof reply, &bytesReturned);
    if (lastResult == 0) {
        return kRequestFailed;
    }
    reply[0] = 0;
    reply[1] = 0;
    return 0;
}

// The reply is not cleared first: if the board sends fewer than two bytes, the missing ones are
// what the previous request left.
std::int32_t UsbBoard::ReadPort(std::uint8_t port) {
    lastResult = VendorRequest(handle, DIRECTION_TO_HOST, RECIPIENT_DEVICE, READ_PORT_REQUEST, 0,
                               port & PORT_NUMBER_MASK, reply, sizeof reply, &bytesReturned);
    return lastResult != 0 ? reply[1] * 256 + reply[0] : kRequestFailed;
}
