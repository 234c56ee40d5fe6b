// The board's behaviour, apart from USB: ports A to E with their latches and output enables, port
// A's input pins and the mode word, answering setup packets (and the data stages that come to the
// board) by the rules of board_rules.h, with the mode word's meaning of protocol/mode_word.h, and
// the EEPROM requests by those of board_eeprom.h. Made at power-up: with a part on its bus, the
// board takes the settings block's power-on levels as the firmware does. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/model/board_behaviour.h"
#include "emulator/model/board_eeprom.h"

class BoardModel : public BoardBehaviour {
public:
    // part: the board's EEPROM, null for none; it must outlive the board.
    explicit BoardModel(std::uint8_t portAPins = 0, EepromPart* part = nullptr);

    BoardAnswer Answer(const SetupPacket& setup) override { return AnswerWrite(setup, {}); }
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override;
    void SetPortAPins(std::uint8_t pins) override { ports_.portAPins = pins; }
    BoardPorts Ports() const override { return ports_; }
    bool AnswersAtOnce() const override { return true; }

    // The settings block the board took at power-up, if any.
    const std::optional<BoardSettings>& Settings() const { return eeprom_.Settings(); }

private:
    BoardReply Reply(const SetupPacket& setup, std::span<const std::uint8_t> data);
    std::uint8_t Level(std::size_t port) const;

    BoardPorts ports_;
    BoardEeprom eeprom_;
};
