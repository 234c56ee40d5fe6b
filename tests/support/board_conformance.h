// The conformance run of board_protocol.h against any implementation of the board: one failure
// for each step whose reply or resulting state differs, named after the step.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emulator/board_behaviour.h"

inline std::string ShowBoardReply(const BoardReply& reply) {
    if (!reply) {
        return "stall";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", (*reply)[0], (*reply)[1]);
    return text;
}

inline void ExpectBoardConformance(BoardBehaviour& board) {
    board.SetPortAPins(kConformancePortAPins);
    for (const BoardProtocolStep& step : BoardProtocolSteps()) {
        EXPECT_EQ(ShowBoardReply(board.Answer(step.setup)), ShowBoardReply(step.reply))
            << step.what;
        EXPECT_EQ(board.Ports(), step.after) << step.what;
    }
}
