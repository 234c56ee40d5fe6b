// What the launcher says when a firmware image does not start in the simulated chip: only when
// s51 itself could not be run is sdcc-ucsim to blame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "emulator/chip/simulated_chip.h"
#include "emulator/chip/ucsim_process.h"

namespace {

TEST(SimulatedChipStartTest, SaysWhyAnImageDidNotStart) {
    FirmwareImage spin;
    spin.segments.push_back({0, {0x80, 0xFE}});  // a jump to itself: it never looks for a request
    SimulatedChip spinning(spin, FindUcsimIdleWaitLibrary());
    EXPECT_FALSE(spinning.Ready());
    EXPECT_EQ(spinning.WhyNotReady(),
              "the image did not look for a request within 2000000 cycles of its start");

    const std::string path = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    SimulatedChip without(spin, FindUcsimIdleWaitLibrary());
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(without.WhyNotReady(),
              "cannot run s51: No such file or directory (is sdcc-ucsim installed?)");
}

}  // namespace
