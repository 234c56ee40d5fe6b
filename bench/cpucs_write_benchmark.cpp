// Prints how long a blank chip takes to answer the loader's write of CPUCS that lets the CPU
// run, in wall time, over many loads of an image (median and worst): what a host's timeout on
// that write has to cover. Each load is as fxload makes it: the CPU held, the image in writes
// of up to 1,023 bytes, then the CPU let run. With PART, the chip has an EEPROM on its bus that
// holds that file's bytes (its length the part's size), which a firmware may read as it starts.
// Usage: cpucs_write_benchmark IMAGE.ihx [LOADS [PART]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "emulator/chip/blank_chip.h"
#include "emulator/chip/firmware_image.h"
#include "emulator/chip/ucsim_process.h"
#include "emulator/model/eeprom_part.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr SetupPacket Load(std::uint16_t address, std::uint16_t length) {
    return {0x40, 0xA0, address, 0, length};
}

// The wall time of the releasing write, in milliseconds; negative if a write failed. stalled:
// set if the releasing write was refused, as a firmware that leaves the bus at once makes it.
double TimedLoad(const FirmwareImage& image, const std::string& idleWait, EepromPart* eeprom,
                 bool& stalled) {
    BlankChip chip(idleWait, 0, eeprom);
    const std::uint8_t hold[] = {1};
    if (chip.AnswerWrite(Load(0xE600, 1), hold).outcome != RequestOutcome::Replied) {
        return -1;
    }
    for (const FirmwareImage::Segment& segment : image.segments) {
        for (std::size_t offset = 0; offset < segment.bytes.size(); offset += 1023) {
            const std::size_t count = std::min<std::size_t>(1023, segment.bytes.size() - offset);
            const std::span<const std::uint8_t> piece(segment.bytes.data() + offset, count);
            const auto answer =
                chip.AnswerWrite(Load(static_cast<std::uint16_t>(segment.address + offset),
                                      static_cast<std::uint16_t>(count)),
                                 piece);
            if (answer.outcome != RequestOutcome::Replied) {
                return -1;
            }
        }
    }
    const std::uint8_t run[] = {0};
    const auto start = Clock::now();
    const BoardAnswer released = chip.AnswerWrite(Load(0xE600, 1), run);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    stalled = released.outcome == RequestOutcome::Stalled;
    return released.outcome != RequestOutcome::NoAnswer ? milliseconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s IMAGE.ihx [LOADS [PART]]\n", argv[0]);
        return 2;
    }
    const int loads = argc >= 3 ? std::atoi(argv[2]) : 50;
    std::vector<std::uint8_t> contents;
    if (argc == 4) {
        if (FILE* file = std::fopen(argv[3], "rb")) {
            for (int byte = std::fgetc(file); byte != EOF; byte = std::fgetc(file)) {
                contents.push_back(static_cast<std::uint8_t>(byte));
            }
            std::fclose(file);
        }
        if (!EepromKindOfSize(contents.size())) {
            std::fprintf(stderr, "%s: not the size of a part\n", argv[3]);
            return 2;
        }
    }
    const FirmwareImageOrError image = ReadFirmwareImage(argv[1]);
    if (const auto* error = std::get_if<std::string>(&image)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error->c_str());
        return 1;
    }
    const std::string idleWait = FindUcsimIdleWaitLibrary();
    std::vector<double> times;
    int stalls = 0;
    for (int i = 0; i < loads; ++i) {
        bool stalled = false;
        std::optional<EepromPart> part;
        if (!contents.empty()) {
            part.emplace(*EepromKindOfSize(contents.size()), contents);
        }
        const double milliseconds =
            TimedLoad(std::get<FirmwareImage>(image), idleWait, part ? &*part : nullptr, stalled);
        stalls += stalled ? 1 : 0;
        if (milliseconds < 0) {
            std::fprintf(stderr, "load %d: a write failed\n", i + 1);
            return 1;
        }
        times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "the CPUCS write that lets the CPU run, over %d loads: median %.2f ms, worst %.2f ms%s\n",
        loads, times[times.size() / 2], times.back(),
        stalls == 0 ? "" : " (refused: the firmware left the bus first)");
    return 0;
}
