// A device that hands each vendor request, as the USB driver would put it on the wire, straight
// to a board behaviour: the program's board code meets the model or the firmware without USB in
// between.
#pragma once

#include <algorithm>
#include <cstring>

#include "board/vendor_request_block.h"
#include "emulator/model/board_behaviour.h"
#include "platform/device.h"

class BehaviourDevice : public Device {
public:
    explicit BehaviourDevice(BoardBehaviour& board) : board_(board) {}

    bool IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                   DWORD& bytesReturned) override {
        if (code != VendorRequestIoctl || inputSize != sizeof(VendorRequestBlock)) {
            return false;
        }
        const VendorRequestBlock record = ReadVendorRequestBlock(input);
        const SetupPacket setup{SetupRequestType(record), record.request, record.value,
                                record.index, static_cast<std::uint16_t>(outputSize)};
        const BoardAnswer answer = board_.Answer(setup);
        if (answer.outcome != RequestOutcome::Replied) {
            return false;
        }
        const std::size_t count = std::min<std::size_t>(answer.data.size(), outputSize);
        std::memcpy(output, answer.data.data(), count);
        bytesReturned = static_cast<DWORD>(count);
        return true;
    }

private:
    BoardBehaviour& board_;
};
