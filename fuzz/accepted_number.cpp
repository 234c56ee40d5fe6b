#include "fuzz/accepted_number.h"

#include <charconv>

namespace {

// A recogniser written as a state machine over single characters, unlike the routine under test,
// which strips its way through the text.
enum class State { Spaces, Signed, LoneZero, Prefixed, Decimal, Hexadecimal, Rejected };

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexadecimalDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigitRun(State state) {
    return state == State::LoneZero || state == State::Decimal || state == State::Hexadecimal;
}

State Next(State state, char c) {
    switch (state) {
        case State::Spaces:
            if (c == ' ') return State::Spaces;
            if (c == '+' || c == '-') return State::Signed;
            [[fallthrough]];
        case State::Signed:
            if (c == '$' || c == 'x' || c == 'X') return State::Prefixed;
            if (c == '0') return State::LoneZero;
            if (IsDecimalDigit(c)) return State::Decimal;
            return State::Rejected;
        case State::LoneZero:
            if (c == 'x' || c == 'X') return State::Prefixed;
            if (IsDecimalDigit(c)) return State::Decimal;
            return State::Rejected;
        case State::Decimal:
            return IsDecimalDigit(c) ? State::Decimal : State::Rejected;
        case State::Prefixed:
        case State::Hexadecimal:
            return IsHexadecimalDigit(c) ? State::Hexadecimal : State::Rejected;
        case State::Rejected:
            break;
    }
    return State::Rejected;
}

}  // namespace

std::optional<std::int32_t> AcceptedNumber(std::string_view text) {
    State state = State::Spaces;
    bool negative = false;
    std::size_t digitsStart = 0;
    for (std::size_t i = 0; i < text.size() && state != State::Rejected; ++i) {
        const State previous = state;
        state = Next(state, text[i]);
        if (state == State::Signed) {
            negative = text[i] == '-';
        }
        if (IsDigitRun(state) && !IsDigitRun(previous)) {
            digitsStart = i;
        }
    }

    std::uint64_t magnitude = 0;
    const std::string_view digits = text.substr(digitsStart);
    if (state == State::Hexadecimal) {
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
        if (error != std::errc{} || end != digits.data() + digits.size() ||
            magnitude > 0xFFFFFFFFull) {
            return std::nullopt;
        }
        const auto wide = static_cast<std::int64_t>(magnitude);
        return static_cast<std::int32_t>(wide >= 0x80000000ll ? wide - 0x100000000ll : wide);
    }
    if (state == State::LoneZero || state == State::Decimal) {
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 10);
        if (error != std::errc{} || end != digits.data() + digits.size() ||
            magnitude > 0x80000000ull) {
            return std::nullopt;
        }
        const auto wide =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        if (wide > 0x7FFFFFFFll) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(wide);
    }
    return std::nullopt;
}
