// The firmware driven by the USB interrupt (firmware/interrupt_main.c) in the simulated chip,
// whose engine raises the USB flags as the chip's core does and enters INT2 through its
// autovector: the same conformance table as the polled firmware, and the bus reset through a
// handler of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "emulator/chip/firmware_board.h"
#include "emulator/model/board_model.h"
#include "tests/firmware/firmware_chip.h"
#include "tests/support/board_conformance.h"

namespace {

TEST(InterruptFirmwareTest, AnswersEveryStepOfTheConformanceTable) {
    FirmwareBoard board(LoadFirmwareImageAt(InterruptFirmwareImagePath()),
                        FindUcsimIdleWaitLibrary(), 0);
    ASSERT_TRUE(board.Ready()) << board.WhyNotReady();
    ExpectBoardConformance(board);
    EXPECT_THAT(board.ProtocolErrors(), ::testing::IsEmpty());
}

// SUDAV and URES reach handlers of their own only through the autovector: a configuration set,
// then a bus reset, which the URES handler takes, then the descriptors as a host reads them.
TEST(InterruptFirmwareTest, TakesEachUsbInterruptAtItsOwnEntry) {
    SimulatedChip chip(LoadFirmwareImageAt(InterruptFirmwareImagePath()),
                       FindUcsimIdleWaitLibrary());
    ASSERT_TRUE(chip.Ready()) << chip.WhyNotReady();
    EXPECT_EQ(ShowChipReply(chip.Setup({0x00, 9, 1, 0, 0})), "");
    EXPECT_EQ(ShowChipReply(chip.Setup({0x80, 8, 0, 0, 1})), "01");
    ASSERT_TRUE(chip.BusReset());
    EXPECT_EQ(ShowChipReply(chip.Setup({0x80, 8, 0, 0, 1})), "00")
        << "a bus reset unconfigures the board";
    EXPECT_EQ(ShowChipReply(chip.Setup({0x80, 6, 0x0100, 0, 18})).substr(0, 35),
              "12 01 00 02 FF FF FF 40 B4 04 13 86");
    EXPECT_EQ(ShowChipReply(chip.Setup({0x80, 6, 0x0200, 0, 255})).size(), 18U * 3 - 1);
    ASSERT_TRUE(chip.Suspend());
    EXPECT_EQ(ShowChipReply(chip.Setup({0xC0, 3, 0, 0, 2})), "00 00")
        << "a suspend it has not enabled changes nothing";
    EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty());
    EXPECT_EQ(chip.KeptToSmallRam(), true);
}

// Each request ends inside the handler, and the next one's SETUP packet is pending as its RETI
// comes: the handler returns before it is entered again, so the stack is where it was.
TEST(InterruptFirmwareTest, KeepsItsStackOverRequestsTakenBackToBack) {
    SimulatedChip chip(LoadFirmwareImageAt(InterruptFirmwareImagePath()),
                       FindUcsimIdleWaitLibrary());
    ASSERT_TRUE(chip.Ready()) << chip.WhyNotReady();
    const SetupPacket readPortA{0xC0, 3, 0, 0, 2};
    const auto stackPointer = [&chip] { return static_cast<int>(chip.Sfr(0x81).value_or(0)); };
    ASSERT_EQ(ShowChipReply(chip.Setup(readPortA)), "00 00");
    const int afterOne = stackPointer();
    for (int request = 0; request < 4; ++request) {
        ASSERT_EQ(ShowChipReply(chip.Setup(readPortA)), "00 00");
    }
    EXPECT_EQ(stackPointer(), afterOne);
}

}  // namespace
