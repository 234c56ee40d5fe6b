#include "text/hex_format.h"

#include <algorithm>

std::string IntToHex(std::int32_t value, int minimumDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto pattern = static_cast<std::uint32_t>(value);
    std::string digits;
    do {
        digits.push_back(kDigits[pattern & 0xFu]);
        pattern >>= 4;
    } while (pattern != 0);
    if (minimumDigits > 0 && digits.size() < static_cast<std::size_t>(minimumDigits)) {
        digits.append(static_cast<std::size_t>(minimumDigits) - digits.size(), '0');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}
