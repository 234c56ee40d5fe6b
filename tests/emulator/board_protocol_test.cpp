#include "emulator/board_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "emulator/board_model.h"

namespace {

std::string Show(const BoardReply& reply) {
    if (!reply) {
        return "stall";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", (*reply)[0], (*reply)[1]);
    return text;
}

// The same run any other implementation of the board must pass.
TEST(BoardProtocolTest, ModelAnswersEveryStepOfTheTable) {
    BoardModel board(kConformancePortAPins);
    for (const BoardProtocolStep& step : BoardProtocolSteps()) {
        EXPECT_EQ(Show(board.Answer(step.setup)), Show(step.reply)) << step.what;
        EXPECT_EQ(board.Ports(), step.after) << step.what;
    }
}

TEST(BoardProtocolTest, TableCoversEveryRequestAndPort) {
    std::set<std::pair<std::uint8_t, std::uint16_t>> answered;
    for (const BoardProtocolStep& step : BoardProtocolSteps()) {
        if (step.reply) {
            answered.insert({step.setup.request, step.setup.index & kBoardPortIndexMask});
        }
    }
    for (std::uint16_t port = 0; port < kBoardPortCount; ++port) {
        EXPECT_TRUE(answered.count({2, port})) << "write port " << port;
        EXPECT_TRUE(answered.count({3, port})) << "read port " << port;
    }
    EXPECT_TRUE(answered.count({0, 0}));
}

TEST(BoardProtocolTest, PortAReadsItsPinsAsTheyAreNow) {
    BoardModel board(0x01);
    const SetupPacket readPortA{kBoardRequestType, 3, 0, 0, 2};
    EXPECT_EQ(Show(board.Answer(readPortA)), "01 00");
    board.SetPortAPins(0xFE);
    EXPECT_EQ(Show(board.Answer(readPortA)), "FE 00");
    EXPECT_EQ(board.Ports().latches[0], 0);
}

}  // namespace
