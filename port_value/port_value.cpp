#include "port_value/port_value.h"

#include <limits>
#include <string>

#include "text/int_conversion.h"
#include "text/trim.h"

namespace {

constexpr std::int32_t kNotANumber = -1;

template <typename Unsigned>
std::optional<Unsigned> AsUnsigned(std::int32_t value) {
    if (value < 0 || value > std::numeric_limits<Unsigned>::max()) {
        return std::nullopt;
    }
    return static_cast<Unsigned>(value);
}

// The rule's two steps for values of one width.
template <typename Unsigned>
std::optional<Unsigned> FinishValue(std::int32_t firstConversion, std::string_view text) {
    if (auto value = AsUnsigned<Unsigned>(firstConversion)) {
        return value;
    }
    return AsUnsigned<Unsigned>(StrToIntDef("0x" + std::string(Trim(text)), kNotANumber));
}

}  // namespace

std::int32_t FirstPortConversion(std::string_view text) { return StrToIntDef(text, kNotANumber); }

std::optional<std::uint8_t> FinishPortValue(std::int32_t firstConversion, std::string_view text) {
    return FinishValue<std::uint8_t>(firstConversion, text);
}

std::optional<std::uint8_t> ParsePortValue(std::string_view text) {
    return FinishPortValue(FirstPortConversion(text), text);
}

std::optional<std::uint16_t> ParseWordValue(std::string_view text) {
    return FinishValue<std::uint16_t>(FirstPortConversion(text), text);
}
