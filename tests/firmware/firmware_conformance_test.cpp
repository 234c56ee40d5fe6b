// The firmware answers the one table of requests and replies as the board model does: the same
// run as tests/emulator/board_protocol_test.cpp, on the real image in the simulated chip.
#include <gtest/gtest.h>

#include "emulator/chip/firmware_board.h"
#include "tests/support/board_conformance.h"

namespace {

TEST(FirmwareConformanceTest, FirmwareAnswersEveryStepOfTheTable) {
    FirmwareBoard board(FX2_FIRMWARE_IMAGE, FindUcsimIdleWaitLibrary(), 0);
    ASSERT_TRUE(board.Ready()) << "the image did not start in s51";
    ExpectBoardConformance(board);
}

}  // namespace
