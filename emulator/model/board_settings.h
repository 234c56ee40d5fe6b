// The settings block of protocol/settings_block.h as fx2-control's firmware finds and checks it
// at start (firmware/settings.c), step for step: where the part's image puts it, and every check
// that keeps a blank part, a foreign image or a block half written from being taken for one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/settings_block.h"

struct BoardSettings {
    std::array<std::uint8_t, SETTINGS_PORT_COUNT> latches{};
    std::array<std::uint8_t, SETTINGS_PORT_COUNT> directions{};
    // As string descriptors (length, 3, UTF-16LE); empty: none.
    std::vector<std::uint8_t> serialDescriptor;
    std::vector<std::uint8_t> nameDescriptor;
    // Their texts as the kernel shows them (UTF-8).
    std::string serial;
    std::string name;
};

// Reads count bytes of the part from address on; nothing if the part did not answer.
using EepromReader =
    std::function<std::optional<std::vector<std::uint8_t>>(unsigned address, unsigned count)>;

// The block the part holds, or nothing. span: how far the part's addresses reach.
std::optional<BoardSettings> FindBoardSettings(const EepromReader& read, unsigned long span);

// The block's CRC over bytes, as settings_block.h defines it.
std::uint16_t SettingsCrc(std::span<const std::uint8_t> bytes);

// The block for these settings (their descriptors; the texts are not used), CRC included: as a
// host writes it, for the emulator's own tables and tests.
std::vector<std::uint8_t> SettingsBlock(const BoardSettings& settings);
// An ASCII text as a string descriptor: board_strings.h's StringDescriptor.
std::vector<std::uint8_t> AsciiStringDescriptor(std::string_view text);
