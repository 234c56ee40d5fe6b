#include "emulator/chip/firmware_board.h"

#include "emulator/chip/enumeration.h"

FirmwareBoard::FirmwareBoard(const FirmwareImage& image, const std::string& idleWaitLibrary,
                             std::uint8_t portAPins, EepromPart* eeprom)
    : eeprom_(eeprom), chip_(image, idleWaitLibrary, SimulatedChip::StartUp::Whole, eeprom) {
    SetPortAPins(portAPins);
    if (eeprom_ != nullptr && chip_.Ready()) {
        shown_ = EnumerateFirmware(chip_);
    }
}

void FirmwareBoard::SetPortAPins(std::uint8_t pins) {
    chip_.SetPortAPins(pins);
    ports_.portAPins = pins;
}

BoardAnswer FirmwareBoard::AnswerWrite(const SetupPacket& setup,
                                       std::span<const std::uint8_t> data) {
    const auto reply = chip_.Setup(setup, data);
    if (!reply) {
        // The simulation hung or ended: no answer will come, from this request or any later one.
        return BoardAnswer::Stopped(
            "the simulated chip did not finish the request (s51 hung or ended)");
    }
    ports_.latches = reply->state.latches;
    ports_.modeWord = reply->state.modeWord;
    ports_.directions = reply->state.directions;
    if (eeprom_ != nullptr && eeprom_->PowerLost()) {
        // The power went while the firmware wrote its EEPROM: the request is never answered.
        return BoardAnswer::Stopped(kPowerLostReason);
    }
    if (!reply->answered) {
        return {RequestOutcome::NoAnswer, {}, false, {}};
    }
    if (!reply->protocolError.empty() || reply->stalled) {
        return BoardAnswer::Stall();
    }
    return BoardAnswer::Of(reply->data);
}
