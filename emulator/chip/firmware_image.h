// A firmware image for the chip: the Intel HEX file read and checked before anything runs it, so
// that a wrong file is told apart from a firmware that does not start, at once and by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The chip's on-chip RAM, which a loader fills: program and data memory from 0, 16 KB on the
// larger parts (the firmware of this project keeps to the 8 KB of the smaller ones:
// protocol/state_layout.h), and 512 bytes of data memory at 0xE000.
constexpr unsigned kChipRamEnd = 0x4000;
constexpr unsigned kChipDataRamFirst = 0xE000;
constexpr unsigned kChipDataRamEnd = 0xE200;

// Whether the bytes from first up to end (past the last) lie in one part of that RAM. Wide
// enough for any address an image file can name, so that no sum wraps around into the RAM.
constexpr bool InChipRam(std::uint64_t first, std::uint64_t end) {
    return first < end &&
           (end <= kChipRamEnd || (first >= kChipDataRamFirst && end <= kChipDataRamEnd));
}
// Far more than 16 KB of data takes as Intel HEX; a file past this is not an image for the chip.
constexpr std::size_t kMaxImageFileBytes = 1 << 20;

struct FirmwareImage {
    struct Segment {
        std::uint16_t address = 0;
        std::vector<std::uint8_t> bytes;
    };
    // Each data record, in the order of the file.
    std::vector<Segment> segments;

    // The lowest address past every segment.
    unsigned End() const;
    // As Intel HEX again, at most 16 bytes a record, ending with the end-of-file record: what the
    // simulator reads, so that it runs exactly what was checked.
    std::string ToIntelHex() const;
};

// The image, or one sentence that says what is wrong with the file (and on which line).
using FirmwareImageOrError = std::variant<FirmwareImage, std::string>;

FirmwareImageOrError ReadFirmwareImage(const std::string& path);
// The text of a file already read; exposed for the tests.
FirmwareImageOrError ParseFirmwareImage(const std::string& text);
