// Boot images for the EEPROM (protocol/boot_image.h) as a host writes them, for the emulator's
// tests: a C0 header, or a C2 image of a firmware's segments in records of at most 1,023 bytes
// with the record that lets the CPU run last, and what follows it (a settings block).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "emulator/chip/firmware_image.h"
#include "protocol/boot_image.h"

inline std::vector<std::uint8_t> BootHeader(std::uint8_t kind, std::uint16_t vendorId,
                                            std::uint16_t productId, std::uint16_t release,
                                            std::uint8_t config) {
    return {kind,
            static_cast<std::uint8_t>(vendorId),
            static_cast<std::uint8_t>(vendorId >> 8),
            static_cast<std::uint8_t>(productId),
            static_cast<std::uint8_t>(productId >> 8),
            static_cast<std::uint8_t>(release),
            static_cast<std::uint8_t>(release >> 8),
            config};
}

inline std::vector<std::uint8_t> C2Image(const FirmwareImage& image, std::uint8_t config,
                                         const std::vector<std::uint8_t>& behind = {}) {
    std::vector<std::uint8_t> bytes = BootHeader(BOOT_IMAGE_LOAD, 0x04B4, 0x8613, 0x0001, config);
    const auto record = [&bytes](bool last, unsigned address, const std::uint8_t* data,
                                 std::size_t count) {
        bytes.push_back(static_cast<std::uint8_t>((last ? BOOT_RECORD_LAST : 0) | count >> 8));
        bytes.push_back(static_cast<std::uint8_t>(count));
        bytes.push_back(static_cast<std::uint8_t>(address >> 8));
        bytes.push_back(static_cast<std::uint8_t>(address));
        bytes.insert(bytes.end(), data, data + count);
    };
    // Adjacent segments (an Intel HEX file's lines) taken together, as a host's builder does.
    std::vector<FirmwareImage::Segment> merged;
    for (const FirmwareImage::Segment& segment : image.segments) {
        if (!merged.empty() &&
            merged.back().address + merged.back().bytes.size() == segment.address) {
            merged.back().bytes.insert(merged.back().bytes.end(), segment.bytes.begin(),
                                       segment.bytes.end());
        } else {
            merged.push_back(segment);
        }
    }
    for (const FirmwareImage::Segment& segment : merged) {
        for (std::size_t at = 0; at < segment.bytes.size(); at += BOOT_RECORD_MOST) {
            const std::size_t count =
                std::min<std::size_t>(BOOT_RECORD_MOST, segment.bytes.size() - at);
            record(false, segment.address + static_cast<unsigned>(at), segment.bytes.data() + at,
                   count);
        }
    }
    const std::uint8_t run = 0;
    record(true, BOOT_CPUCS_ADDRESS, &run, 1);
    bytes.insert(bytes.end(), behind.begin(), behind.end());
    return bytes;
}
