// A blank chip takes the firmware as a loader sends it (0xA0 writes with the CPU held in reset,
// then the CPU let run), and the firmware then takes the bus over with its own descriptors.
#include "emulator/chip/blank_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/firmware/firmware_chip.h"
#include "text/hex_format.h"

namespace {

constexpr SetupPacket Load(std::uint16_t address, std::uint16_t length) {
    return {0x40, 0xA0, address, 0, length};
}
constexpr SetupPacket ReadBack(std::uint16_t address, std::uint16_t length) {
    return {0xC0, 0xA0, address, 0, length};
}
constexpr SetupPacket kReadPortA{0xC0, 3, 0, 0, 2};
constexpr std::uint16_t kCpucs = 0xE600;

std::string Show(const BoardAnswer& answer) {
    if (answer.outcome == RequestOutcome::Stalled) {
        return "stall";
    }
    return FormatHexBytes(answer.data, " ");
}

// As fxload does it: the CPU held, the image in pieces, the CPU let run.
void LoadImage(BlankChip& chip, const FirmwareImage& image) {
    const std::vector<std::uint8_t> hold = {1};
    ASSERT_EQ(Show(chip.AnswerWrite(Load(kCpucs, 1), hold)), "");
    for (const FirmwareImage::Segment& segment : image.segments) {
        for (std::size_t offset = 0; offset < segment.bytes.size(); offset += 1023) {
            const std::size_t count = std::min<std::size_t>(1023, segment.bytes.size() - offset);
            const std::span<const std::uint8_t> piece(segment.bytes.data() + offset, count);
            ASSERT_EQ(
                Show(chip.AnswerWrite(Load(static_cast<std::uint16_t>(segment.address + offset),
                                           static_cast<std::uint16_t>(count)),
                                      piece)),
                "");
        }
    }
    const std::vector<std::uint8_t> run = {0};
    const BoardAnswer released = chip.AnswerWrite(Load(kCpucs, 1), run);
    ASSERT_EQ(Show(released), "");
    ASSERT_TRUE(released.reenumerates);
}

TEST(BlankChipTest, AnswersOnlyTheLoadRequestUntilTheFirmwareRuns) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0x5A);
    const std::vector<std::uint8_t> bytes = {0x12, 0x34};
    EXPECT_EQ(Show(chip.Answer(kReadPortA)), "stall");
    EXPECT_EQ(Show(chip.AnswerWrite(Load(0x0100, 2), bytes)), "");
    EXPECT_EQ(Show(chip.Answer(ReadBack(0x0100, 2))), "12 34");
    EXPECT_EQ(Show(chip.Answer(ReadBack(kCpucs, 1))), "01") << "the CPU is held from power-up";
    EXPECT_EQ(Show(chip.AnswerWrite(Load(0x3FFF, 2), bytes)), "stall") << "past the RAM";
    EXPECT_EQ(Show(chip.AnswerWrite(Load(0x0100, 2), std::vector<std::uint8_t>{1})), "stall")
        << "a data stage shorter than wLength";
    EXPECT_FALSE(chip.Reenumerate()) << "the CPU was never let run";
}

TEST(BlankChipTest, TheLoadedFirmwareTakesTheBusOverWithItsOwnDescriptors) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0x5A);
    LoadImage(chip, LoadFirmwareImage());
    const auto descriptors = chip.Reenumerate();
    ASSERT_TRUE(descriptors) << "the firmware did not re-enumerate";
    EXPECT_EQ(FormatHexBytes(descriptors->device, " ").substr(0, 35),
              "12 01 00 02 FF FF FF 40 B4 04 13 86");
    EXPECT_EQ(descriptors->configuration.size(), 18U);
    EXPECT_EQ(descriptors->product, "fx2-control board");
    EXPECT_EQ(descriptors->manufacturer, "fx2-control");
    EXPECT_EQ(Show(chip.Answer(kReadPortA)), "5A 00");
    EXPECT_EQ(Show(chip.Answer(ReadBack(0x0000, 2))), "stall") << "the firmware has endpoint 0";
    EXPECT_FALSE(chip.Reenumerate()) << "it runs once";
}

// The write of CPUCS ends with a status stage after the CPU has started: a firmware that leaves
// the bus at once makes it fail, and the loader with it.
TEST(BlankChipTest, AFirmwareThatLeavesTheBusAtOnceFailsTheLoadersLastWrite) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0);
    const std::vector<std::uint8_t> hold = {1};
    ASSERT_EQ(Show(chip.AnswerWrite(Load(kCpucs, 1), hold)), "");
    // USBCS = DISCON | RENUM, then a jump to itself.
    const std::vector<std::uint8_t> leave = {0x90, 0xE6, 0x80, 0x74, 0x0A, 0xF0, 0x80, 0xFE};
    ASSERT_EQ(Show(chip.AnswerWrite(Load(0, static_cast<std::uint16_t>(leave.size())), leave)), "");
    const BoardAnswer released = chip.AnswerWrite(Load(kCpucs, 1), std::vector<std::uint8_t>{0});
    EXPECT_EQ(Show(released), "stall");
    EXPECT_TRUE(released.reenumerates) << "the firmware runs all the same";
}

TEST(BlankChipTest, AFirmwareThatNeverReenumeratesLeavesTheCoreAnswering) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0);
    FirmwareImage spin;
    spin.segments.push_back({0, {0x80, 0xFE}});  // a jump to itself
    LoadImage(chip, spin);
    EXPECT_FALSE(chip.Reenumerate());
    EXPECT_EQ(Show(chip.Answer(ReadBack(0x0000, 2))), "80 FE");
}

}  // namespace
