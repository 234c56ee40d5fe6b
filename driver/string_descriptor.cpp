#include "driver/string_descriptor.h"

#include <libusb.h>

#include <array>

namespace {

// Direction to the host, a standard request, to the device as a whole.
constexpr std::uint8_t kStandardDeviceToHost = 0x80;
constexpr std::uint8_t kStringDescriptorType = LIBUSB_DT_STRING;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& text, char32_t code) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (code < 0x80) {
        text += byte(code);
    } else if (code < 0x800) {
        text += byte(0xC0 | code >> 6);
        text += byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += byte(0xE0 | code >> 12);
        text += byte(0x80 | (code >> 6 & 0x3F));
        text += byte(0x80 | (code & 0x3F));
    } else {
        text += byte(0xF0 | code >> 18);
        text += byte(0x80 | (code >> 12 & 0x3F));
        text += byte(0x80 | (code >> 6 & 0x3F));
        text += byte(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// GET_DESCRIPTOR(STRING index) in language; the reply's length or libusb's error.
int GetString(libusb_device_handle* handle, std::uint8_t index, std::uint16_t language,
              std::array<std::uint8_t, 255>& buffer, unsigned timeoutMs) {
    return libusb_control_transfer(handle, kStandardDeviceToHost, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                   static_cast<std::uint16_t>(kStringDescriptorType << 8 | index),
                                   language, buffer.data(),
                                   static_cast<std::uint16_t>(buffer.size()), timeoutMs);
}

}  // namespace

std::optional<std::string> DecodeStringDescriptor(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[1] != kStringDescriptorType || bytes[0] < 2 ||
        bytes[0] > bytes.size()) {
        return std::nullopt;
    }
    const std::size_t units = (bytes[0] - 2u) / 2u;
    const auto unitAt = [&](std::size_t i) -> char32_t {
        return static_cast<char32_t>(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8);
    };
    std::string text;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(text, kReplacement);
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

int ReadStringDescriptor(libusb_device_handle* handle, std::uint8_t index, unsigned timeoutMs,
                         std::string& text) {
    std::array<std::uint8_t, 255> buffer{};
    // String 0 lists the languages; a device that lists none is asked in US English.
    int length = GetString(handle, 0, 0, buffer, timeoutMs);
    if (length < 0) {
        return length;
    }
    const std::uint16_t language = length >= 4 && buffer[1] == kStringDescriptorType
                                       ? static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8)
                                       : kUsEnglish;
    length = GetString(handle, index, language, buffer, timeoutMs);
    if (length < 0) {
        return length;
    }
    const auto decoded =
        DecodeStringDescriptor(std::span(buffer.data(), static_cast<std::size_t>(length)));
    if (!decoded) {
        return LIBUSB_ERROR_OTHER;
    }
    text = *decoded;
    return LIBUSB_SUCCESS;
}
