// The names fx2-control's firmware gives itself once it has taken a settings block
// (protocol/settings_block.h): its manufacturer and product strings as ever, the serial number
// as string 3 and the name as string 4, which the device descriptor's iSerialNumber and the
// configuration's iConfiguration point at. For the board model with an EEPROM; the firmware
// does the same itself (firmware/descriptors.c). Without settings the board names itself as
// BoardStrings does.
#pragma once

#include <cstdint>
#include <memory>

#include "emulator/model/board_model.h"

class BoardWithSettings : public BoardBehaviour {
public:
    BoardWithSettings(std::unique_ptr<BoardModel> board, std::uint16_t vendorId,
                      std::uint16_t productId);

    BoardAnswer Answer(const SetupPacket& setup) override;
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override {
        return board_->AnswerWrite(setup, data);
    }
    std::optional<BoardDescriptors> Descriptors() const override { return descriptors_; }
    void SetPortAPins(std::uint8_t pins) override { board_->SetPortAPins(pins); }
    BoardPorts Ports() const override { return board_->Ports(); }
    bool AnswersAtOnce() const override { return true; }

private:
    std::unique_ptr<BoardModel> board_;
    BoardDescriptors descriptors_;
    // Strings 1 to 4 as string descriptors; an empty one is not there.
    std::vector<std::vector<std::uint8_t>> strings_;
};
