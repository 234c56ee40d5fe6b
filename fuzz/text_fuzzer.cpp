// Feeds arbitrary bytes to the conversion, trimming and formatting routines and stops at the
// first result that breaks the rules they follow.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/accepted_number.h"
#include "port_value/port_value.h"
#include "text/hex_format.h"
#include "text/int_conversion.h"
#include "text/trim.h"

namespace {

void Require(bool holds, const char* rule, std::string_view text) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "broken rule: %s\ntext (%zu bytes):", rule, text.size());
    for (char c : text) {
        std::fprintf(stderr, " %02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

void CheckConversion(std::string_view text) {
    const std::optional<std::int32_t> accepted = AcceptedNumber(text);
    // Two defaults, so that a number equal to one of them cannot hide a wrong answer.
    for (const std::int32_t defaultValue : {-1, 0x5A5A5A5A}) {
        Require(StrToIntDef(text, defaultValue) == accepted.value_or(defaultValue),
                "the conversion agrees with the grammar", text);
    }
}

void CheckTrim(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    const char* const begin = text.data();
    const char* const end = text.data() + text.size();
    Require(trimmed.data() >= begin && trimmed.data() + trimmed.size() <= end,
            "the trimmed text is a part of the text", text);
    Require(trimmed.empty() || (!IsBlank(trimmed.front()) && !IsBlank(trimmed.back())),
            "the trimmed text has no blank ends", text);
    for (const char* c = begin; c < end; ++c) {
        const bool removed = c < trimmed.data() || c >= trimmed.data() + trimmed.size();
        Require(!removed || IsBlank(*c), "only blanks are removed", text);
    }
}

std::optional<std::uint8_t> AsByte(std::optional<std::int32_t> number) {
    if (!number || *number < 0 || *number > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*number);
}

std::optional<std::uint16_t> AsWord(std::optional<std::int32_t> number) {
    if (!number || *number < 0 || *number > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*number);
}

void CheckPortValue(std::string_view text) {
    const std::optional<std::uint8_t> value = ParsePortValue(text);
    Require(value == FinishPortValue(FirstPortConversion(text), text),
            "the port value is its two steps one after the other", text);
    std::optional<std::uint8_t> expected = AsByte(AcceptedNumber(text));
    if (!expected) {
        expected = AsByte(AcceptedNumber("0x" + std::string(Trim(text))));
    }
    Require(value == expected, "the port value follows the grammar, then bare hexadecimal", text);
    std::optional<std::uint16_t> word = AsWord(AcceptedNumber(text));
    if (!word) {
        word = AsWord(AcceptedNumber("0x" + std::string(Trim(text))));
    }
    Require(ParseWordValue(text) == word, "a word follows the same rule", text);
}

void CheckHexFormat(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return;
    }
    std::int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    const int minimumDigits = data[4] % 16 - 2;
    const std::string text = IntToHex(value, minimumDigits);
    Require(text.size() >= static_cast<std::size_t>(std::max(minimumDigits, 1)),
            "the hexadecimal text has at least the digits asked for", text);
    Require(text.find_first_not_of("0123456789ABCDEF") == std::string::npos,
            "the hexadecimal text has upper-case digits only", text);
    Require(text.size() == 1 || text.front() != '0' ||
                text.size() == static_cast<std::size_t>(minimumDigits),
            "zeros lead only to make up the width", text);
    Require(AcceptedNumber("$" + text) == value, "the hexadecimal text reads back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckConversion(text);
    CheckTrim(text);
    CheckPortValue(text);
    CheckHexFormat(data, size);
    return 0;
}
