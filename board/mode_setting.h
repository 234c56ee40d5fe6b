// The board's operating-mode setting and the 16-bit word it travels as.
#pragma once

#include <cstdint>

struct ModeSetting {
    std::uint8_t mode0 = 0;  // bits 15-14
    std::uint8_t mode1 = 0;  // bits 12-10 (bit 13 is always clear)
    std::uint8_t mode2 = 0;  // bits 9-8
    std::uint8_t mode3 = 0;  // bits 7-6
    std::uint8_t mode4 = 0;  // bits 5-4
    std::uint8_t mode5 = 0;  // bits 3-2
    std::uint8_t mode6 = 0;  // bits 1-0
};

// Each field is masked to its width first, so an oversized value never spills into a neighbour.
constexpr std::uint16_t ModeWord(const ModeSetting& setting) {
    return static_cast<std::uint16_t>(((setting.mode0 & 3u) << 14) | ((setting.mode1 & 7u) << 10) |
                                      ((setting.mode2 & 3u) << 8) | ((setting.mode3 & 3u) << 6) |
                                      ((setting.mode4 & 3u) << 4) | ((setting.mode5 & 3u) << 2) |
                                      (setting.mode6 & 3u));
}

// The one setting the program sends when it opens the board.
constexpr ModeSetting kOperatingMode{0, 2, 1, 1, 1, 1, 0};
static_assert(ModeWord(kOperatingMode) == 0x0954);

// The setting a word stands for; ModeWord gives the word back whenever bit 13, which no setting
// can set, is clear.
constexpr ModeSetting ModeSettingOf(std::uint16_t word) {
    const auto field = [word](int shift, unsigned mask) {
        return static_cast<std::uint8_t>((static_cast<unsigned>(word) >> shift) & mask);
    };
    return {field(14, 3), field(10, 7), field(8, 3), field(6, 3),
            field(4, 3),  field(2, 3),  field(0, 3)};
}
constexpr std::uint16_t kModeWordAlwaysClear = 0x2000;
static_assert(ModeWord(ModeSettingOf(0x0954)) == 0x0954);
static_assert(ModeWord(ModeSettingOf(0xDFFF)) == 0xDFFF);
