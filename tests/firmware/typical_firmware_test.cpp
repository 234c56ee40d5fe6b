// A firmware written as most firmware for this chip is (tests/firmware/typical/): interrupt-driven,
// its requests answered in the main loop, its descriptors sent by the core from SUDPTR, its waits
// timed by timer 0's interrupt. What a host asks as it enumerates it, answered by the chip's
// rules (the disconnect's length among them, timed by that timer).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>

#include "tests/firmware/firmware_chip.h"
#include "text/hex_format.h"

namespace {

constexpr std::string_view kDevice = "12 01 00 02 FF FF FF 40 09 12 01 00 07 01 01 02 00 01";
constexpr std::string_view kConfiguration =
    "09 02 20 00 01 01 00 80 32 09 04 00 00 02 FF FF FF 00 07 05 02 02 00 02 00 07 05 86 02 00 "
    "02 00";

struct TypicalCase {
    std::string_view what;
    SetupPacket setup;
    std::string_view reply;  // the data stage in hexadecimal, "" for none, or "stall"
};

// In order, on one chip, as a host enumerates it and then uses it.
constexpr TypicalCase kCases[] = {
    {"device descriptor, first 8 bytes: SUDPTR within wLength",
     {0x80, 6, 0x0100, 0, 8},
     kDevice.substr(0, 23)},
    {"device descriptor: as long as bLength says", {0x80, 6, 0x0100, 0, 0x40}, kDevice},
    {"configuration header", {0x80, 6, 0x0200, 0, 9}, kConfiguration.substr(0, 26)},
    {"configuration: as long as wTotalLength says", {0x80, 6, 0x0200, 0, 0xFF}, kConfiguration},
    {"no device qualifier", {0x80, 6, 0x0600, 0, 10}, "stall"},
    {"languages", {0x80, 6, 0x0300, 0, 0xFF}, "04 03 09 04"},
    {"product string",
     {0x80, 6, 0x0302, 0x0409, 0xFF},
     "20 03 53 00 55 00 44 00 50 00 54 00 52 00 20 00 66 00 69 00 72 00 6D 00 77 00 61 00 72 00 "
     "65 00"},
    {"set configuration 1", {0x00, 9, 1, 0, 0}, ""},
    {"configured", {0x80, 8, 0, 0, 1}, "01"},
    {"device status through EP0BUF", {0x80, 0, 0, 0, 2}, "00 00"},
    {"a request it does not know", {0xC0, 0xB0, 0, 0, 2}, "stall"},
    {"and the next one after the stall", {0x81, 10, 0, 0, 1}, "00"},
};

TEST(TypicalFirmwareTest, AnswersAnEnumerationByTheChipsRules) {
    SimulatedChip chip(LoadFirmwareImageAt(FX2_TYPICAL_FIRMWARE_IMAGE), FindUcsimIdleWaitLibrary());
    ASSERT_TRUE(chip.Ready()) << chip.WhyNotReady();
    for (const TypicalCase& step : kCases) {
        EXPECT_EQ(ShowChipReply(chip.Setup(step.setup)), step.reply) << step.what;
    }
    ASSERT_TRUE(chip.BusReset());
    EXPECT_EQ(ShowChipReply(chip.Setup({0x80, 8, 0, 0, 1})), "00") << "its URES handler ran";
    ASSERT_TRUE(chip.Suspend());
    EXPECT_EQ(ShowChipReply(chip.Setup({0x80, 0, 0, 0, 2})), "00 00") << "after its SUSP handler";
    EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty());
    EXPECT_EQ(chip.KeptToSmallRam(), true);
}

// The loader's write of CPUCS is answered once the hand-over has run (2 ms, 6,000 cycles at
// 12 MHz), not once the firmware has run on through its set-up and its waits: each register it
// sets up stops the run at a breakpoint, and the run that goes on from there is the
// hand-over's length, not a request's.
TEST(TypicalFirmwareTest, TheHandOverRunsNoLongerThanTheLoadersLastWriteMayTake) {
    SimulatedChip chip(LoadFirmwareImageAt(FX2_TYPICAL_FIRMWARE_IMAGE), FindUcsimIdleWaitLibrary(),
                       SimulatedChip::StartUp::HandOver);
    const auto cycles = chip.CyclesSinceReset();
    ASSERT_TRUE(cycles);
    EXPECT_GE(*cycles, 6'000U);
    EXPECT_LT(*cycles, 12'000U) << "the loader's write waits for all of that";
    EXPECT_FALSE(chip.LeftBusInHandOver());
    chip.FinishStartUp();
    ASSERT_TRUE(chip.Ready()) << chip.WhyNotReady();
    EXPECT_TRUE(chip.TookEndpointZero());
    EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty());
}

}  // namespace
