// The board as the window's own firmware is: the three requests alone, every other (version 2's
// features request among them) stalled. The library then reads and writes the ports itself.
#pragma once

#include <cstdint>
#include <memory>

#include "emulator/model/board_model.h"
#include "emulator/usb/emulated_board.h"
#include "protocol/board_protocol.h"

class ThreeRequestModel : public BoardModel {
public:
    using BoardModel::BoardModel;
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override {
        if (setup.request > BOARD_READ_PORT_REQUEST) {
            return BoardAnswer::Stall();
        }
        return BoardModel::AnswerWrite(setup, data);
    }
};

inline EmulatedBoardOptions ThreeRequestBoard(EmulatedBoardOptions options = {}) {
    options.makeBehaviour = [](std::uint8_t pins) {
        return std::make_unique<ThreeRequestModel>(pins);
    };
    return options;
}
