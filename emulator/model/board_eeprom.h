// The board's EEPROM requests (protocol/eeprom_protocol.h) as fx2-control's firmware answers
// them, for the board model: which requests stall, and what the others do to the part, by the
// firmware's own steps (eeprom_master.h). The conformance run holds the firmware to the same
// answers (board_rules.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "emulator/model/board_rules.h"
#include "emulator/model/board_settings.h"
#include "emulator/model/eeprom_master.h"
#include "emulator/model/eeprom_part.h"

// Whether bRequest is one of the EEPROM's.
bool IsEepromRequest(std::uint8_t request);

class BoardEeprom {
public:
    // part: null for a board without one. Made at power-up, as the firmware starts: it finds the
    // part and reads the settings block from it (board_settings.h).
    explicit BoardEeprom(EepromPart* part);

    // The answer to an EEPROM request (IsEepromRequest), with the data stage that came to the
    // board: the reply's bytes (none for a write), or nothing for a stall.
    BoardReply Answer(const SetupPacket& setup, std::span<const std::uint8_t> data);

    // Whether the part's scheduled power loss has come: the board has lost its power too.
    bool PowerLost() const { return part_ != nullptr && part_->PowerLost(); }
    // The part as found at power-up, and the settings it held then.
    const std::optional<FoundEeprom>& Found() const { return found_; }
    const std::optional<BoardSettings>& Settings() const { return settings_; }

private:
    BoardReply Transfer(const SetupPacket& setup, std::span<const std::uint8_t> data);
    BoardReply Info();

    EepromPart* part_;
    EepromMaster master_;
    std::optional<FoundEeprom> found_;
    std::optional<BoardSettings> settings_;
    std::optional<unsigned> sizeLog2_;  // found at the first info request
};
