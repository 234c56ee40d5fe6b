// A device that hands each vendor request, as the USB driver would put it on the wire, straight
// to a board behaviour: the program's board code meets the model or the firmware without USB in
// between.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "driver/vendor_request_control.h"
#include "emulator/model/board_behaviour.h"
#include "platform/device.h"

class BehaviourDevice : public Device {
public:
    explicit BehaviourDevice(BoardBehaviour& board) : board_(board) {}

    bool IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                   DWORD& bytesReturned) override {
        if (code != kVendorRequestControlCode || inputSize != kVendorRequestRecordSize) {
            return false;
        }
        const ControlSetup control =
            DecodeVendorRequestRecord(std::span<const std::uint8_t, kVendorRequestRecordSize>(
                static_cast<const std::uint8_t*>(input), kVendorRequestRecordSize));
        const SetupPacket setup{control.requestType, control.request, control.value, control.index,
                                static_cast<std::uint16_t>(outputSize)};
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
