// One open board behind "Ezusb-N": its board in the core, and the vendor-request control.
#pragma once

#include "platform/device.h"

struct core_board;

class EzusbDevice final : public Device {
public:
    // Takes the open board over.
    explicit EzusbDevice(core_board* board);
    ~EzusbDevice() override;
    EzusbDevice(const EzusbDevice&) = delete;
    EzusbDevice& operator=(const EzusbDevice&) = delete;

    // Only the vendor-request control with its 10-byte record (board/vendor_request_block.h) is
    // served: one control transfer through the core, whose data stage is the output buffer (up
    // to 0xFFFF bytes), read into it when the record's direction is to the host, sent from it
    // otherwise. bytesReturned is the count the transfer moved. Anything else fails without
    // touching the board. A failure sets GetLastError: ERROR_INVALID_PARAMETER, or what the
    // core's code means (last_error_of.h).
    bool IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                   DWORD& bytesReturned) override;
    bool Close() override;

private:
    core_board* board_;
};
