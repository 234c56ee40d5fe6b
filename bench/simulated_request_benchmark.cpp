// Prints what a request costs when the firmware image answers it in ucsim: the start-up from
// reset, then the median time of a port read with the idle-wait library and without it.
// Usage: simulated_request_benchmark IMAGE.ihx
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/chip/simulated_chip.h"
#include "emulator/chip/ucsim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The median of `count` port A reads, in milliseconds; negative if the simulation failed.
double MedianRequest(SimulatedChip& chip, int count) {
    const SetupPacket readPortA{0xC0, 3, 0, 0, 2};
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!chip.Setup(readPortA)) {
            return -1;
        }
        times.push_back(Milliseconds(Clock::now() - start));
    }
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    return times[static_cast<std::size_t>(count / 2)];
}

void Measure(const char* image, const std::string& idleWait, int count) {
    const auto start = Clock::now();
    SimulatedChip chip(image, idleWait);
    const double startUp = Milliseconds(Clock::now() - start);
    if (!chip.Ready()) {
        std::printf("the image did not start\n");
        return;
    }
    std::printf("%-24s start-up %7.1f ms   request (median of %d) %7.2f ms\n",
                idleWait.empty() ? "without idle wait" : "with idle wait", startUp, count,
                MedianRequest(chip, count));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGE.ihx\n", argv[0]);
        return 2;
    }
    const std::string idleWait = FindUcsimIdleWaitLibrary();
    if (idleWait.empty()) {
        std::fprintf(stderr, "the idle-wait library is not built\n");
        return 1;
    }
    Measure(argv[1], idleWait, 500);
    Measure(argv[1], "", 10);
    return 0;
}
