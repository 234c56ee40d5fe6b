#include "window/port_value.h"

#include <string>

#include "text/int_conversion.h"
#include "text/trim.h"

namespace {

constexpr std::int32_t kNotANumber = -1;

std::optional<std::uint8_t> AsByte(std::int32_t value) {
    if (value < 0 || value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::int32_t FirstPortConversion(std::string_view text) { return StrToIntDef(text, kNotANumber); }

std::optional<std::uint8_t> FinishPortValue(std::int32_t firstConversion, std::string_view text) {
    if (auto byte = AsByte(firstConversion)) {
        return byte;
    }
    return AsByte(StrToIntDef("0x" + std::string(Trim(text)), kNotANumber));
}

std::optional<std::uint8_t> ParsePortValue(std::string_view text) {
    return FinishPortValue(FirstPortConversion(text), text);
}
