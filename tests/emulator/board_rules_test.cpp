#include "emulator/model/board_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "emulator/model/board_model.h"
#include "emulator/model/board_with_settings.h"
#include "tests/support/board_conformance.h"

namespace {

// The same run the firmware must pass (tests/firmware).
TEST(BoardRulesTest, ModelAnswersEveryStepOfTheTable) {
    BoardModel board;
    ExpectBoardConformance(board);
}

// The EEPROM's runs, which the firmware passes too, on the model with its part.
TEST(BoardRulesTest, ModelAnswersTheEepromRuns) {
    ExpectEepromConformance([](EepromPart* part) {
        return std::make_unique<BoardWithSettings>(std::make_unique<BoardModel>(0, part), 0x04B4,
                                                   0x8613);
    });
}

TEST(BoardRulesTest, TableCoversEveryRequestAndPort) {
    std::set<std::pair<std::uint8_t, std::uint16_t>> answered;
    for (const BoardProtocolStep& step : BoardProtocolSteps()) {
        if (step.reply) {
            answered.insert({step.setup.request, step.setup.index & kBoardPortIndexMask});
        }
    }
    for (const BoardRequestRule& rule : kBoardRequests) {
        const bool onAPort =
            rule.port == BoardPortField::Masked || rule.port == BoardPortField::Exact;
        for (std::uint16_t port = 0; port < (onAPort ? kBoardPortCount : 1); ++port) {
            EXPECT_TRUE(answered.count({rule.request, port})) << rule.name << " port " << port;
        }
    }
}

TEST(BoardRulesTest, PortAReadsItsPinsAsTheyAreNow) {
    BoardModel board(0x01);
    const SetupPacket readPortA{kBoardRequestType, BOARD_READ_PORT_REQUEST, 0, BOARD_PORT_A,
                                kBoardReplyLength};
    EXPECT_EQ(ShowBoardReply(board.Answer(readPortA)), "01 00");
    board.SetPortAPins(0xFE);
    EXPECT_EQ(ShowBoardReply(board.Answer(readPortA)), "FE 00");
    EXPECT_EQ(board.Ports().latches[0], 0);
}

}  // namespace
