// A board that strikes the requests a BoardFaults schedule names and hands every other request
// to the board it wraps. A stalled or unanswered request never reaches that board, so it changes
// nothing there.
#pragma once

#include <memory>

#include "emulator/model/board_behaviour.h"
#include "emulator/model/board_faults.h"

class BoardWithFaults : public BoardBehaviour {
public:
    BoardWithFaults(std::unique_ptr<BoardBehaviour> board, BoardFaults faults);

    // The board behind the faults from now on, such as a fresh one after a re-plug; the schedule
    // goes on counting, so a fault still strikes the request of the log's number.
    void Replace(std::unique_ptr<BoardBehaviour> board) { board_ = std::move(board); }

    BoardAnswer Answer(const SetupPacket& setup) override;
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override;
    std::optional<BoardDescriptors> Reenumerate() override { return board_->Reenumerate(); }
    std::optional<BoardDescriptors> Descriptors() const override { return board_->Descriptors(); }
    void SetPortAPins(std::uint8_t pins) override { board_->SetPortAPins(pins); }
    BoardPorts Ports() const override { return board_->Ports(); }
    bool AnswersAtOnce() const override { return board_->AnswersAtOnce(); }

private:
    // The scheduled fault of the next request, or the wrapped board's answer.
    template <typename AskTheBoard>
    BoardAnswer Strike(AskTheBoard ask);

    std::unique_ptr<BoardBehaviour> board_;
    const BoardFaults faults_;
    unsigned requests_ = 0;
};
