// Time on the chip, from ucsim's count of machine cycles. ucsim runs the classic 8051: 12 clocks
// a machine cycle. The chip's core takes 4 clocks a cycle, and no instruction takes fewer of its
// cycles than of the classic's (the one-cycle instructions take one on both, MOVX two or more,
// every other instruction more on the chip: it is at most three times as fast). So N classic
// cycles last at least N of the chip's: a lower bound of the time a stretch of firmware takes on
// the chip, which is what a rule of the form "at least this long" needs.
#pragma once

#include <algorithm>
#include <cstdint>

// At least how long, in microseconds, the cycles take on the chip with the CPU clock of CPUCS
// (bits 4-3: 12, 24 or 48 MHz; the reserved value taken as the fastest).
constexpr unsigned ChipMicrosecondsAtLeast(unsigned classicCycles, std::uint8_t cpucs) {
    const unsigned megahertz = 12U << std::min(2, (cpucs >> 3) & 3);
    return static_cast<unsigned>(static_cast<unsigned long long>(classicCycles) * 4 / megahertz);
}

// Of two CPUCS values, the one with the faster clock: a stretch that spans both is bounded by it.
constexpr std::uint8_t FasterClock(std::uint8_t first, std::uint8_t second) {
    return ((first >> 3) & 3) >= ((second >> 3) & 3) ? first : second;
}
