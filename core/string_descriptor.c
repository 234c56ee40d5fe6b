#include "core/string_descriptor.h"

/* Direction to the host, a standard request, to the device as a whole. */
#define STANDARD_DEVICE_TO_HOST 0x80
#define US_ENGLISH 0x0409
#define REPLACEMENT 0xFFFD

static size_t AppendUtf8(char* text, size_t at, uint32_t code) {
    if (code < 0x80) {
        text[at++] = (char)code;
    } else if (code < 0x800) {
        text[at++] = (char)(0xC0 | code >> 6);
        text[at++] = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text[at++] = (char)(0xE0 | code >> 12);
        text[at++] = (char)(0x80 | (code >> 6 & 0x3F));
        text[at++] = (char)(0x80 | (code & 0x3F));
    } else {
        text[at++] = (char)(0xF0 | code >> 18);
        text[at++] = (char)(0x80 | (code >> 12 & 0x3F));
        text[at++] = (char)(0x80 | (code >> 6 & 0x3F));
        text[at++] = (char)(0x80 | (code & 0x3F));
    }
    return at;
}

static bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
static bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool core_decode_string(const uint8_t* bytes, size_t length, char* text) {
    if (length < 2 || bytes[1] != LIBUSB_DT_STRING || bytes[0] < 2 || bytes[0] > length) {
        return false;
    }
    const size_t units = (bytes[0] - 2u) / 2u;
    size_t at = 0;
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = (uint32_t)(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8);
        const uint32_t next =
            i + 1 < units ? (uint32_t)(bytes[4 + 2 * i] | bytes[5 + 2 * i] << 8) : 0;
        /* A pair of surrogates is one character of four bytes, as much as its two units may
         * take; everything else takes at most three bytes for one unit. */
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(next)) {
            at = AppendUtf8(text, at, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            at = AppendUtf8(text, at, REPLACEMENT);
        } else {
            at = AppendUtf8(text, at, unit);
        }
    }
    text[at] = '\0';
    return true;
}

/* GET_DESCRIPTOR(STRING index) in language; the reply's length or libusb's error. */
static int GetString(libusb_device_handle* handle, uint8_t index, uint16_t language,
                     uint8_t* buffer, uint16_t size, unsigned timeout_ms) {
    return libusb_control_transfer(handle, STANDARD_DEVICE_TO_HOST, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                   (uint16_t)(LIBUSB_DT_STRING << 8 | index), language, buffer,
                                   size, timeout_ms);
}

int core_read_string(libusb_device_handle* handle, uint8_t index, unsigned timeout_ms, char* text) {
    uint8_t buffer[255] = {0};
    /* String 0 lists the languages; a device that lists none is asked in US English. */
    int length = GetString(handle, 0, 0, buffer, sizeof buffer, timeout_ms);
    if (length < 0) {
        return length;
    }
    uint16_t language = US_ENGLISH;
    if (length >= 4 && buffer[1] == LIBUSB_DT_STRING) {
        language = (uint16_t)(buffer[2] | buffer[3] << 8);
    }
    length = GetString(handle, index, language, buffer, sizeof buffer, timeout_ms);
    if (length < 0) {
        return length;
    }
    return core_decode_string(buffer, (size_t)length, text) ? LIBUSB_SUCCESS : LIBUSB_ERROR_OTHER;
}
