#include "emulator/model/board_with_faults.h"

#include <algorithm>

BoardWithFaults::BoardWithFaults(std::unique_ptr<BoardBehaviour> board, BoardFaults faults)
    : board_(std::move(board)), faults_(faults) {}

BoardAnswer BoardWithFaults::Answer(const SetupPacket& setup) {
    return Strike([&] { return board_->Answer(setup); });
}

BoardAnswer BoardWithFaults::AnswerWrite(const SetupPacket& setup,
                                         std::span<const std::uint8_t> data) {
    return Strike([&] { return board_->AnswerWrite(setup, data); });
}

template <typename AskTheBoard>
BoardAnswer BoardWithFaults::Strike(AskTheBoard ask) {
    const unsigned number = ++requests_;
    BoardAnswer answer;
    if (faults_.noAnswerOn == number) {
        answer.outcome = RequestOutcome::NoAnswer;
    } else if (faults_.stallOn == number) {
        answer = BoardAnswer::Stall();
    } else {
        answer = ask();
        if (faults_.shortReplyOn == number && answer.outcome == RequestOutcome::Replied) {
            answer.outcome = RequestOutcome::ShortReply;
            answer.data.resize(std::min<std::size_t>(answer.data.size(), 1));
        }
    }
    answer.unplugAfterwards = answer.unplugAfterwards || faults_.unplugAfter == number;
    return answer;
}
