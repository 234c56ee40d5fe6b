// Prints what a request costs when the firmware image answers it in ucsim: the start-up from
// reset, then the median time of a port read with the idle-wait library and without it.
// Usage: simulated_request_benchmark IMAGE.ihx
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "emulator/chip/firmware_image.h"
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
        const auto reply = chip.Setup(readPortA);
        if (!reply || !reply->protocolError.empty()) {
            return -1;
        }
        times.push_back(Milliseconds(Clock::now() - start));
    }
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    return times[static_cast<std::size_t>(count / 2)];
}

void Measure(const FirmwareImage& image, const std::string& idleWait, int count) {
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
    const FirmwareImageOrError image = ReadFirmwareImage(argv[1]);
    if (const auto* error = std::get_if<std::string>(&image)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error->c_str());
        return 1;
    }
    Measure(std::get<FirmwareImage>(image), idleWait, 500);
    Measure(std::get<FirmwareImage>(image), "", 10);
    return 0;
}
