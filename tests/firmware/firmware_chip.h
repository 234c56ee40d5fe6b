// The firmware image under test, running in the simulated chip from reset, for one test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "emulator/chip/firmware_image.h"
#include "emulator/chip/simulated_chip.h"
#include "emulator/chip/ucsim_process.h"

// The build's image, or the one FX2_FIRMWARE_UNDER_TEST names: the mutation run
// (tests/firmware/mutants/) hands altered images to these same tests that way.
inline std::string FirmwareImagePath() {
    const char* other = std::getenv("FX2_FIRMWARE_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : FX2_FIRMWARE_IMAGE;
}

inline FirmwareImage LoadFirmwareImage() {
    auto image = ReadFirmwareImage(FirmwareImagePath());
    if (const auto* error = std::get_if<std::string>(&image)) {
        ADD_FAILURE() << FirmwareImagePath() << ": " << *error;
        return {};
    }
    return std::get<FirmwareImage>(std::move(image));
}

class FirmwareChipTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(chip.Ready()) << "the image did not start in s51"; }
    // Whatever a test asked, the firmware kept to the chip's rules and to the 8 KB parts' RAM.
    void TearDown() override {
        EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty());
        EXPECT_EQ(chip.KeptToSmallRam(), true) << "the firmware wrote above 0x1FFF";
    }

    SimulatedChip chip{LoadFirmwareImage(), FindUcsimIdleWaitLibrary()};
};
