#include "driver/ezusb_device.h"

#include <limits>

#include "board/vendor_request_block.h"
#include "core/board.h"
#include "driver/last_error_of.h"
#include "platform/last_error.h"

EzusbDevice::EzusbDevice(core_board* board) : board_(board) {}

EzusbDevice::~EzusbDevice() { core_close_board(board_); }

bool EzusbDevice::IoControl(DWORD code, const void* input, DWORD inputSize, void* output,
                            DWORD outputSize, DWORD& bytesReturned) {
    if (board_ == nullptr || code != VendorRequestIoctl ||
        inputSize != sizeof(VendorRequestBlock) || input == nullptr ||
        outputSize > std::numeric_limits<std::uint16_t>::max() ||
        (output == nullptr && outputSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const VendorRequestBlock record = ReadVendorRequestBlock(input);
    std::uint16_t transferred = 0;
    const int failed = core_transfer(board_, SetupRequestType(record), record.request, record.value,
                                     record.index, static_cast<unsigned char*>(output),
                                     static_cast<std::uint16_t>(outputSize), &transferred);
    if (failed != FX2_OK) {
        SetLastError(LastErrorOf(failed));
        return false;
    }
    bytesReturned = transferred;
    return true;
}

bool EzusbDevice::Close() {
    core_close_board(board_);
    board_ = nullptr;
    return true;
}
