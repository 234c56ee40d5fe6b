// The board's behaviour, apart from USB: ports A to E with their latches and output enables, port
// A's input pins and the mode word, answering setup packets (and the data stages that come to the
// board) by the rules of board_rules.h, with the mode word's meaning of protocol/mode_word.h. Not
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/model/board_behaviour.h"

class BoardModel : public BoardBehaviour {
public:
    explicit BoardModel(std::uint8_t portAPins = 0);

    BoardAnswer Answer(const SetupPacket& setup) override { return AnswerWrite(setup, {}); }
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override;
    void SetPortAPins(std::uint8_t pins) override { ports_.portAPins = pins; }
    BoardPorts Ports() const override { return ports_; }
    bool AnswersAtOnce() const override { return true; }

private:
    BoardReply Reply(const SetupPacket& setup, std::span<const std::uint8_t> data);
    std::uint8_t Level(std::size_t port) const;

    BoardPorts ports_;
};
