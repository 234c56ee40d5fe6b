// The board's operating-mode setting and the 16-bit word it travels as. Where each field sits in
// the word, and what it means to the board, is the protocol's (protocol/mode_word.h).
#pragma once

#include <cstdint>

#include "protocol/mode_word.h"

struct ModeSetting {
    std::uint8_t mode0 = 0;  // the interface
    std::uint8_t mode1 = 0;  // the CPU clock
    std::uint8_t mode2 = 0;  // port E's direction
    std::uint8_t mode3 = 0;  // port D's
    std::uint8_t mode4 = 0;  // port C's
    std::uint8_t mode5 = 0;  // port B's
    std::uint8_t mode6 = 0;  // port A's
};

namespace mode_setting_detail {
// One field masked to its width and moved into place, so an oversized value never spills into a
// neighbour.
constexpr unsigned Field(std::uint8_t value, unsigned mask, unsigned shift) {
    return (value & mask) << shift;
}
constexpr unsigned PortField(std::uint8_t value, unsigned port) {
    return Field(value, MODE_PORT_FIELD_MASK, MODE_PORT_SHIFT(port));
}
}  // namespace mode_setting_detail

constexpr std::uint16_t ModeWord(const ModeSetting& setting) {
    using mode_setting_detail::Field;
    using mode_setting_detail::PortField;
    return static_cast<std::uint16_t>(
        Field(setting.mode0, MODE_INTERFACE_MASK, MODE_INTERFACE_SHIFT) |
        Field(setting.mode1, MODE_CLOCK_MASK, MODE_CLOCK_SHIFT) | PortField(setting.mode2, 4) |
        PortField(setting.mode3, 3) | PortField(setting.mode4, 2) | PortField(setting.mode5, 1) |
        PortField(setting.mode6, 0));
}

// The one setting the program sends when it opens the board.
constexpr ModeSetting kOperatingMode{0, 2, 1, 1, 1, 1, 0};
static_assert(ModeWord(kOperatingMode) == 0x0954);

// The setting a word stands for; ModeWord gives the word back whenever the bit that no setting
// can set is clear.
constexpr ModeSetting ModeSettingOf(std::uint16_t word) {
    const auto field = [word](unsigned shift, unsigned mask) {
        return static_cast<std::uint8_t>((static_cast<unsigned>(word) >> shift) & mask);
    };
    const auto port = [&](unsigned number) {
        return field(MODE_PORT_SHIFT(number), MODE_PORT_FIELD_MASK);
    };
    return {field(MODE_INTERFACE_SHIFT, MODE_INTERFACE_MASK),
            field(MODE_CLOCK_SHIFT, MODE_CLOCK_MASK),
            port(4),
            port(3),
            port(2),
            port(1),
            port(0)};
}
constexpr std::uint16_t kModeWordAlwaysClear = MODE_ALWAYS_CLEAR;
static_assert(ModeWord(ModeSettingOf(0x0954)) == 0x0954);
static_assert(ModeWord(ModeSettingOf(0xDFFF)) == 0xDFFF);
static_assert(ModeWord({255, 255, 255, 255, 255, 255, 255}) == 0xDFFF);
