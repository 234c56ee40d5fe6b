// The conformance run of emulator/model/board_rules.h (BoardProtocolSteps) against any
// implementation of the board: one failure for each step whose reply or resulting state differs,
// named after the step.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "emulator/model/board_behaviour.h"
#include "text/hex_format.h"

inline std::string ShowBoardReply(const BoardAnswer& answer) {
    if (answer.outcome == RequestOutcome::Stalled) {
        return "stall";
    }
    return FormatHexBytes(answer.data, " ");
}

inline std::string ShowBoardReply(const BoardReply& reply) {
    return ShowBoardReply(BoardAnswer::Of(reply));
}

inline void ExpectBoardConformance(BoardBehaviour& board) {
    board.SetPortAPins(kConformancePortAPins);
    for (const BoardProtocolStep& step : BoardProtocolSteps()) {
        EXPECT_EQ(ShowBoardReply(board.Answer(step.setup)), ShowBoardReply(step.reply))
            << step.what;
        EXPECT_EQ(board.Ports(), step.after) << step.what;
    }
}
