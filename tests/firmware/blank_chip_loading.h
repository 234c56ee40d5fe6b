// A blank chip loaded as fxload loads it, for the tests that put a firmware or the loader into
// one: the CPU held, the image in writes of up to 1,023 bytes, the CPU let run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/blank_chip.h"
#include "text/hex_format.h"

constexpr SetupPacket LoadRequest(std::uint16_t address, std::uint16_t length) {
    return {0x40, 0xA0, address, 0, length};
}

// An answer as the tests compare it: its bytes, "stall" or "no answer".
inline std::string ShowAnswer(const BoardAnswer& answer) {
    if (answer.outcome == RequestOutcome::Stalled) {
        return "stall";
    }
    if (answer.outcome == RequestOutcome::NoAnswer) {
        return "no answer";
    }
    return FormatHexBytes(answer.data, " ");
}

// The releasing write's answer comes back for a look at it.
inline BoardAnswer LoadBlankChip(BlankChip& chip, const FirmwareImage& image) {
    constexpr std::uint16_t kCpucs = 0xE600;
    const std::vector<std::uint8_t> hold = {1};
    EXPECT_EQ(ShowAnswer(chip.AnswerWrite(LoadRequest(kCpucs, 1), hold)), "");
    for (const FirmwareImage::Segment& segment : image.segments) {
        for (std::size_t offset = 0; offset < segment.bytes.size(); offset += 1023) {
            const std::size_t count = std::min<std::size_t>(1023, segment.bytes.size() - offset);
            const std::span<const std::uint8_t> piece(segment.bytes.data() + offset, count);
            EXPECT_EQ(ShowAnswer(chip.AnswerWrite(
                          LoadRequest(static_cast<std::uint16_t>(segment.address + offset),
                                      static_cast<std::uint16_t>(count)),
                          piece)),
                      "");
        }
    }
    const std::vector<std::uint8_t> run = {0};
    return chip.AnswerWrite(LoadRequest(kCpucs, 1), run);
}
