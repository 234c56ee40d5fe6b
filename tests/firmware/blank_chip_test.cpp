// A blank chip takes the firmware as a loader sends it (0xA0 writes with the CPU held in reset,
// then the CPU let run), and the firmware then takes the bus over with its own descriptors.
#include "emulator/chip/blank_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "tests/firmware/blank_chip_loading.h"
#include "tests/firmware/firmware_chip.h"
#include "text/hex_format.h"

namespace {

constexpr SetupPacket Load(std::uint16_t address, std::uint16_t length) {
    return LoadRequest(address, length);
}
constexpr SetupPacket ReadBack(std::uint16_t address, std::uint16_t length) {
    return {0xC0, 0xA0, address, 0, length};
}
constexpr SetupPacket kReadPortA{0xC0, 3, 0, 0, 2};
constexpr SetupPacket Write(std::uint16_t port, std::uint16_t value) {
    return {0xC0, 2, value, port, 2};
}
constexpr std::uint16_t kCpucs = 0xE600;

std::string Show(const BoardAnswer& answer) { return ShowAnswer(answer); }

void LoadImage(BlankChip& chip, const FirmwareImage& image) {
    const BoardAnswer released = LoadBlankChip(chip, image);
    ASSERT_EQ(Show(released), "");
    ASSERT_TRUE(released.reenumerates);
}

struct CoreCase {
    std::string_view what;
    SetupPacket setup;
    std::vector<std::uint8_t> data;  // the data stage to the chip
    std::string_view reply;          // "" for none, or "stall"
};

constexpr std::string_view kCoreDevice = "12 01 00 02 FF FF FF 40 B4 04 13 86 00 00 00 00 00 01";

// In order, on one chip: the core's own tables, then its RAM.
const CoreCase kCoreCases[] = {
    {"device descriptor: class FF/FF/FF, no strings", {0x80, 6, 0x0100, 0, 18}, {}, kCoreDevice},
    {"configuration header: 64 bytes in all",
     {0x80, 6, 0x0200, 0, 9},
     {},
     "09 02 40 00 01 01 00 80 32"},
    {"no strings: not even the languages", {0x80, 6, 0x0300, 0, 255}, {}, "stall"},
    {"no product string", {0x80, 6, 0x0302, 0x0409, 255}, {}, "stall"},
    {"no device qualifier of its own", {0x80, 6, 0x0600, 0, 10}, {}, "stall"},
    {"device status", {0x80, 0, 0, 0, 2}, {}, "00 00"},
    {"endpoint 0 status", {0x82, 0, 0, 0x80, 2}, {}, "00 00"},
    {"not configured", {0x80, 8, 0, 0, 1}, {}, "00"},
    {"no alternate setting before a configuration", {0x01, 11, 1, 0, 0}, {}, "stall"},
    {"set configuration 1", {0x00, 9, 1, 0, 0}, {}, ""},
    {"configured", {0x80, 8, 0, 0, 1}, {}, "01"},
    {"alternate setting 2", {0x01, 11, 2, 0, 0}, {}, ""},
    {"no alternate setting 3", {0x01, 11, 3, 0, 0}, {}, "stall"},
    {"GET_INTERFACE is not answered", {0x81, 10, 0, 0, 1}, {}, "stall"},
    {"the board's own requests are not the core's", {0xC0, 3, 0, 0, 2}, {}, "stall"},
    {"load", Load(0x0100, 2), {0x12, 0x34}, ""},
    {"read back", ReadBack(0x0100, 2), {}, "12 34"},
    {"the data RAM at 0xE000 loads too", Load(0xE1FE, 2), {0x56, 0x78}, ""},
    {"and reads back", ReadBack(0xE1FE, 2), {}, "56 78"},
    {"past the data RAM", Load(0xE1FF, 2), {0x56, 0x78}, "stall"},
    {"past the RAM", Load(0x3FFF, 2), {0x12, 0x34}, "stall"},
    {"the CPU is held from power-up", ReadBack(kCpucs, 1), {}, "01"},
    {"a data stage shorter than wLength", Load(0x0100, 2), {1}, "stall"},
};

TEST(BlankChipTest, TheCoreAnswersFromItsOwnTablesAndLoadsItsRam) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0x5A);
    for (const CoreCase& step : kCoreCases) {
        EXPECT_EQ(Show(chip.AnswerWrite(step.setup, step.data)), step.reply) << step.what;
    }
    const auto shown = chip.Descriptors();
    ASSERT_TRUE(shown) << "the emulated board shows the core's descriptors";
    EXPECT_EQ(FormatHexBytes(shown->device, " "), kCoreDevice);
    EXPECT_EQ(shown->configuration.size(), 64U);
    EXPECT_EQ(shown->product, "");
    EXPECT_FALSE(chip.Reenumerate()) << "the CPU was never let run";
}

TEST(BlankChipTest, TheLoadedFirmwareTakesTheBusOverWithItsOwnDescriptors) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0x5A);
    const FirmwareImage image = LoadFirmwareImage();
    LoadImage(chip, image);
    const auto descriptors = chip.Reenumerate();
    ASSERT_TRUE(descriptors) << "the firmware did not re-enumerate";
    EXPECT_EQ(FormatHexBytes(descriptors->device, " ").substr(0, 35),
              "12 01 00 02 FF FF FF 40 B4 04 13 86");
    EXPECT_EQ(descriptors->configuration.size(), 18U);
    EXPECT_EQ(descriptors->product, "fx2-control board");
    EXPECT_EQ(descriptors->manufacturer, "fx2-control");
    EXPECT_EQ(Show(chip.Answer(kReadPortA)), "5A 00");
    EXPECT_EQ(Show(chip.Answer(ReadBack(0x0000, 2))),
              FormatHexBytes(std::span(image.segments.front().bytes).first(2), " "))
        << "the core answers 0xA0 whatever the firmware does";
    EXPECT_FALSE(chip.Reenumerate()) << "it runs once";
}

// As fxload run again on a loaded board: the core takes the load, and the new image comes back
// on the bus as the first did.
TEST(BlankChipTest, ALoadedBoardLoadsAgain) {
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0x5A);
    LoadImage(chip, LoadFirmwareImage());
    ASSERT_TRUE(chip.Reenumerate());
    ASSERT_EQ(Show(chip.Answer(Write(1, 0x33))), "00 00");
    LoadImage(chip, LoadFirmwareImage());
    EXPECT_TRUE(chip.Reenumerate()) << "the firmware did not come back";
    EXPECT_EQ(Show(chip.Answer(kReadPortA)), "5A 00");
    EXPECT_EQ(chip.Ports().latches[1], 0) << "a fresh start";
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
    EXPECT_EQ(Show(chip.Answer({0x80, 6, 0x0100, 0, 18})), kCoreDevice);
}

}  // namespace
