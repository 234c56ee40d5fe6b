#include "emulator/board_protocol.h"

#include <gtest/gtest.h>

#include <set>

#include "emulator/board_model.h"
#include "tests/support/board_conformance.h"

namespace {

// The same run the firmware must pass (tests/firmware).
TEST(BoardProtocolTest, ModelAnswersEveryStepOfTheTable) {
    BoardModel board;
    ExpectBoardConformance(board);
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
    EXPECT_EQ(ShowBoardReply(board.Answer(readPortA)), "01 00");
    board.SetPortAPins(0xFE);
    EXPECT_EQ(ShowBoardReply(board.Answer(readPortA)), "FE 00");
    EXPECT_EQ(board.Ports().latches[0], 0);
}

}  // namespace
