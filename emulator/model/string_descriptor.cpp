#include "emulator/model/string_descriptor.h"

#include <algorithm>
#include <vector>

namespace {

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit < 0xE000; }

void AppendUtf8(std::string& text, unsigned point) {
    const auto byte = [&text](unsigned value) { text += static_cast<char>(value); };
    if (point < 0x80) {
        byte(point);
    } else if (point < 0x800) {
        byte(0xC0 | point >> 6);
        byte(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        byte(0xE0 | point >> 12);
        byte(0x80 | (point >> 6 & 0x3F));
        byte(0x80 | (point & 0x3F));
    } else {
        byte(0xF0 | point >> 18);
        byte(0x80 | (point >> 12 & 0x3F));
        byte(0x80 | (point >> 6 & 0x3F));
        byte(0x80 | (point & 0x3F));
    }
}

}  // namespace

std::string StringDescriptorText(std::span<const std::uint8_t> descriptor) {
    // bLength, bDescriptorType, then the text; never more than was sent.
    const std::size_t length =
        descriptor.empty() ? 0 : std::min<std::size_t>(descriptor[0], descriptor.size());
    std::vector<unsigned> units;
    for (std::size_t i = 2; i + 1 < length; i += 2) {
        units.push_back(descriptor[i] | static_cast<unsigned>(descriptor[i + 1]) << 8);
    }
    std::string text;
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const unsigned unit = units[i];
        if (IsLowSurrogate(unit)) {
            continue;
        }
        if (!IsHighSurrogate(unit)) {
            AppendUtf8(text, unit);
        } else if (i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        }
    }
    return text;
}
