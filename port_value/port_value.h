/* Turning the text of a port field into the byte to send: the window's rule, which the library
 * offers its callers as fx2_parse_value. Plain C, so that both read values by this one file; C++
 * gets the window's own spelling below. */
#ifndef FX2_PORT_VALUE_H
#define FX2_PORT_VALUE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The first reading of a field (length bytes): decimal, or hexadecimal when the text carries its
 * own prefix. -1 when the text is no number at all. */
int32_t port_value_first_conversion(const char* text, size_t length);

/* The value a field stands for, given its first reading: that reading when it is at most
 * largest, else the trimmed text read again as bare hexadecimal. false when neither is. */
bool port_value_finish(int32_t first_conversion, const char* text, size_t length, uint32_t largest,
                       uint32_t* value);

/* Both steps at once, for a byte: "10" is ten, "FF" is 255, "0x1F" is 31, "256" and "300" are no
 * byte. */
bool port_value_parse_byte(const char* text, size_t length, uint8_t* value);

/* The same rule for a 16-bit word, such as the board's mode word: "10" is ten, "954" and "0954"
 * are decimal 954, "FFFF" and "0x954" are hexadecimal; a value beyond 0xFFFF is no word. */
bool port_value_parse_word(const char* text, size_t length, uint16_t* value);

#ifdef __cplusplus
}

#include <optional>
#include <string_view>

inline std::int32_t FirstPortConversion(std::string_view text) {
    return port_value_first_conversion(text.data(), text.size());
}

inline std::optional<std::uint8_t> FinishPortValue(std::int32_t firstConversion,
                                                   std::string_view text) {
    std::uint32_t value = 0;
    if (!port_value_finish(firstConversion, text.data(), text.size(), 0xFF, &value)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

inline std::optional<std::uint8_t> ParsePortValue(std::string_view text) {
    std::uint8_t value = 0;
    return port_value_parse_byte(text.data(), text.size(), &value) ? std::optional(value)
                                                                   : std::nullopt;
}

inline std::optional<std::uint16_t> ParseWordValue(std::string_view text) {
    std::uint16_t value = 0;
    return port_value_parse_word(text.data(), text.size(), &value) ? std::optional(value)
                                                                   : std::nullopt;
}
#endif

#endif
