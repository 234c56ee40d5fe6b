// What the launcher says when a firmware image does not start in the simulated chip: only when
// s51 itself could not be run is sdcc-ucsim to blame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
}

// s51 missing from PATH. As root s51 is looked for in the system's folders alone, whatever
// PATH says, so the chip is made by a child that is no longer root.
TEST(SimulatedChipStartTest, SaysWhenS51CannotBeRun) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        setenv("PATH", "/nonexistent", 1);
        FirmwareImage spin;
        spin.segments.push_back({0, {0x80, 0xFE}});
        const SimulatedChip without(spin, FindUcsimIdleWaitLibrary());
        _exit(without.WhyNotReady() ==
                      "cannot run s51: No such file or directory (is sdcc-ucsim installed?)"
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
