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
#include "text/hex_format.h"

// The build's image (or with testBuild the test build's, which answers the requests of
// firmware/test_requests.h as well), or the one FX2_FIRMWARE_UNDER_TEST names: the mutation run
// (tests/firmware/mutants/) hands altered test builds to these same tests that way.
inline std::string FirmwareImagePath(bool testBuild = false) {
    const char* other = std::getenv("FX2_FIRMWARE_UNDER_TEST");
    if (other != nullptr && *other != '\0') {
        return other;
    }
    return testBuild ? FX2_FIRMWARE_TEST_IMAGE : FX2_FIRMWARE_IMAGE;
}

// The interrupt-driven variant (firmware/interrupt_main.c), or the altered one the mutation run
// names.
inline std::string InterruptFirmwareImagePath() {
    const char* other = std::getenv("FX2_FIRMWARE_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : FX2_FIRMWARE_INTERRUPT_IMAGE;
}

inline FirmwareImage LoadFirmwareImageAt(const std::string& path) {
    auto image = ReadFirmwareImage(path);
    if (const auto* error = std::get_if<std::string>(&image)) {
        ADD_FAILURE() << path << ": " << *error;
        return {};
    }
    return std::get<FirmwareImage>(std::move(image));
}

inline FirmwareImage LoadFirmwareImage(bool testBuild = false) {
    return LoadFirmwareImageAt(FirmwareImagePath(testBuild));
}

// A reply as the tests compare it: the data stage in hexadecimal, "" for none, "stall", or what
// went wrong.
inline std::string ShowChipReply(const std::optional<ChipReply>& reply) {
    if (!reply) {
        return "simulation failed";
    }
    if (!reply->protocolError.empty()) {
        return "protocol error: " + reply->protocolError;
    }
    if (!reply->answered) {
        return "no answer";
    }
    return reply->stalled ? "stall" : FormatHexBytes(reply->data, " ");
}

class SimulatedChipTest : public ::testing::Test {
protected:
    explicit SimulatedChipTest(bool testBuild)
        : chip(LoadFirmwareImage(testBuild), FindUcsimIdleWaitLibrary()) {}

    void SetUp() override { ASSERT_TRUE(chip.Ready()) << "the image did not start in s51"; }
    // Whatever a test asked, the firmware kept to the chip's rules and to the 8 KB parts' RAM.
    void TearDown() override {
        EXPECT_THAT(chip.ProtocolErrors(), ::testing::IsEmpty());
        EXPECT_EQ(chip.KeptToSmallRam(), true) << "the firmware wrote above 0x1FFF";
    }

    SimulatedChip chip;
};

class FirmwareChipTest : public SimulatedChipTest {
protected:
    FirmwareChipTest() : SimulatedChipTest(false) {}
};

class TestBuildChipTest : public SimulatedChipTest {
protected:
    TestBuildChipTest() : SimulatedChipTest(true) {}
};
