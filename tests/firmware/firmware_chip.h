// The built firmware image, running in ucsim from reset, for one test.
#pragma once

#include <gtest/gtest.h>

#include "emulator/chip/simulated_chip.h"
#include "emulator/chip/ucsim_process.h"

class FirmwareChipTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(chip.Ready()) << "the image did not start in s51"; }

    SimulatedChip chip{FX2_FIRMWARE_IMAGE, FindUcsimIdleWaitLibrary()};
};
