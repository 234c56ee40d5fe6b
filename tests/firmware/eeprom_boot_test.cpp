// The second-stage loader in a blank chip, and the chip's boot ROM reading its EEPROM at
// power-up: C0, C2 (our firmware booted, its settings taken), anything else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "emulator/chip/blank_chip.h"
#include "emulator/chip/chip_core.h"
#include "emulator/chip/chip_time.h"
#include "emulator/model/board_settings.h"
#include "emulator/model/eeprom_part.h"
#include "protocol/eeprom_protocol.h"
#include "tests/firmware/blank_chip_loading.h"
#include "tests/firmware/firmware_chip.h"
#include "tests/support/boot_images.h"
#include "text/hex_format.h"

namespace {

std::string Show(const BoardAnswer& answer) { return ShowAnswer(answer); }

void LoadImage(BlankChip& chip, const FirmwareImage& image) {
    ASSERT_EQ(Show(LoadBlankChip(chip, image)), "");
}

FirmwareImage Loader() { return LoadFirmwareImageAt(FX2_LOADER_IMAGE); }

TEST(LoaderTest, AnswersTheEepromRequestsBehindTheCoresDescriptors) {
    EepromPart part(*EepromKindOfSize(16384));
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0, &part);
    LoadImage(chip, Loader());
    EXPECT_FALSE(chip.Reenumerate()) << "the loader never leaves the bus";
    EXPECT_EQ(Show(chip.Answer({0xC0, BOARD_EEPROM_WIDTH_REQUEST, 0, 0, 1})), "01");
    const std::vector<std::uint8_t> bytes = {0xC2, 0x47, 0x05};
    EXPECT_EQ(Show(chip.AnswerWrite({0x40, BOARD_EEPROM_REQUEST, 0x0100, 0, 3}, bytes)), "");
    EXPECT_EQ(Show(chip.Answer({0xC0, BOARD_EEPROM_REQUEST, 0x0100, 0, 3})), "C2 47 05");
    EXPECT_EQ(part.Contents()[0x101], 0x47);
    EXPECT_EQ(Show(chip.Answer({0x80, 6, 0x0100, 0, 18})).substr(24, 11), "B4 04 13 86")
        << "the core's own descriptor still";
    EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty());
}

std::vector<std::uint8_t> Blank16K(std::vector<std::uint8_t> image) {
    image.resize(16384, 0xFF);
    return image;
}

std::vector<std::uint8_t> BenchSettingsBlock() {
    BoardSettings settings;
    settings.latches = {0, 0x81, 0, 0, 0};
    settings.directions = {0, 0xFF, 0, 0, 0};
    settings.serialDescriptor = AsciiStringDescriptor("SN-0001");
    settings.nameDescriptor = AsciiStringDescriptor("left bench");
    return SettingsBlock(settings);
}

TEST(BootRomTest, TakesTheIdsOfAC0Image) {
    EepromPart part(*EepromKindOfSize(256),
                    BootHeader(BOOT_IMAGE_IDS, 0x1209, 0x0002, 0x0123, 0x00));
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0, &part);
    EXPECT_EQ(FormatHexBytes(chip.Descriptors()->device, " ").substr(24, 17), "09 12 02 00 23 01");
    EXPECT_EQ(Show(chip.Answer({0x80, 6, 0x0100, 0, 18})).substr(24, 17), "09 12 02 00 23 01")
        << "the core answers with them";
    LoadImage(chip, LoadFirmwareImage());
    ASSERT_TRUE(chip.Reenumerate()) << "a firmware loaded as ever";
}

TEST(BootRomTest, LeavesTheChipBlankForAnyOtherFirstByte) {
    for (const std::uint8_t first : std::vector<std::uint8_t>{0xFF, 0x00, 0xC1, 0xC3}) {
        auto image = C2Image(LoadFirmwareImage(), 0x40);
        image[0] = first;
        EepromPart part(*EepromKindOfSize(16384), Blank16K(image));
        BlankChip chip(FindUcsimIdleWaitLibrary(), 0, &part);
        EXPECT_EQ(chip.Descriptors()->device, ChipCore::Descriptors().device) << int{first};
    }
    // A C2 image whose records run off the part's end never lets the CPU run.
    auto cut = C2Image(LoadFirmwareImage(), 0x40);
    cut.resize(4096);
    EepromPart part(*EepromKindOfSize(4096), cut);
    BlankChip chip(FindUcsimIdleWaitLibrary(), 0, &part);
    EXPECT_EQ(chip.Descriptors()->device, ChipCore::Descriptors().device);
}

// Our firmware, booted from the EEPROM with a settings block behind it: the board shows itself
// with the firmware's descriptors, the stored serial and name, its lines at their levels.
TEST(BootRomTest, BootsAC2ImageWithItsSettings) {
    for (const std::uint8_t config : std::vector<std::uint8_t>{0x40, 0x01}) {
        EepromPart part(*EepromKindOfSize(16384),
                        Blank16K(C2Image(LoadFirmwareImage(), config, BenchSettingsBlock())));
        BlankChip chip(FindUcsimIdleWaitLibrary(), 0x5A, &part);
        const auto shown = chip.Descriptors();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->product, "fx2-control board") << int{config};
        EXPECT_EQ(shown->serialNumber, "SN-0001") << int{config};
        EXPECT_EQ(shown->configurationString, "left bench") << int{config};
        EXPECT_EQ(Show(chip.Answer({0xC0, 3, 0, 1, 2})), "81 00") << "port B at its level";
        EXPECT_EQ(Show(chip.Answer({0xC0, BOARD_EEPROM_INFO_REQUEST, 0, 0, 8})),
                  "51 02 0E 20 02 01 00 00");
        EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty()) << int{config};
    }
}

// The lines take their stored levels before the firmware's first wait (the loader's hand-over,
// 10 ms, then the disconnect, 0.5 s): the part found, the image's records walked, the block read
// and checked. Measured: 15 ms after the CPU's start at 400 kHz (the config byte's bit), 31 ms at
// 100 kHz, by the cycles the simulated chip runs; the bounds leave room and catch a read moved
// behind a wait.
TEST(BootRomTest, DrivesTheStoredLevelsWithinMillisecondsOfTheStart) {
    for (const auto& [config, mostMs] : {std::pair<std::uint8_t, unsigned>{0x41, 20},
                                         std::pair<std::uint8_t, unsigned>{0x40, 40}}) {
        EepromPart part(*EepromKindOfSize(16384),
                        Blank16K(C2Image(LoadFirmwareImage(), config, BenchSettingsBlock())));
        SimulatedChip chip(LoadFirmwareImage(), FindUcsimIdleWaitLibrary(),
                           SimulatedChip::StartUp::Whole, &part, config);
        const auto& writes = chip.StartUpPortWrites();
        const auto driven = std::find_if(writes.begin(), writes.end(), [](const EngineEvent& w) {
            return w.address == 0xB3 && w.value == 0xFF;  // OEB: port B's drivers on
        });
        ASSERT_NE(driven, writes.end()) << int{config};
        const auto before = std::find_if(writes.begin(), driven, [](const EngineEvent& w) {
            return w.address == 0x90 && (w.value & 0x81) == 0x81;  // IOB: its latch first
        });
        EXPECT_NE(before, driven) << "the latch before the drivers, at " << int{config};
        const unsigned ms = ChipMicrosecondsAtLeast(driven->cycles, 0x02) / 1000;
        std::printf("config %02X: port B driven %u cycles (%u ms at 12 MHz) after the CPU starts\n",
                    config, driven->cycles, ms);
        EXPECT_LE(ms, mostMs) << int{config};
        EXPECT_TRUE(chip.TookEndpointZero());
    }
}

// The config byte as the boot ROM applies it: I2CTL's 400KHZ, USBCS's DISCON at the start.
TEST(BootRomTest, AppliesTheConfigByte) {
    for (const std::uint8_t config : std::vector<std::uint8_t>{0x00, 0x01, 0x40, 0x41}) {
        EepromPart part(*EepromKindOfSize(16384));
        SimulatedChip chip(LoadFirmwareImage(), FindUcsimIdleWaitLibrary(),
                           SimulatedChip::StartUp::HandOver, &part, config);
        EXPECT_EQ(chip.Xram(0xE67A), config & 0x01) << int{config};
        EXPECT_EQ(*chip.Xram(0xE680) & 0x0A, (config & 0x40) != 0 ? 0x0A : 0x02)
            << "RENUM set, DISCON as the config says, at " << int{config};
        chip.FinishStartUp();
        EXPECT_TRUE(chip.Ready());
        EXPECT_TRUE(chip.TookEndpointZero());
        EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty()) << int{config};
    }
}

}  // namespace
