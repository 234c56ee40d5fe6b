/* A device's strings (its product name, for one), read with the standard GET_DESCRIPTOR request
 * and turned from USB's UTF-16 into UTF-8. */
#ifndef FX2_CORE_STRING_DESCRIPTOR_H
#define FX2_CORE_STRING_DESCRIPTOR_H

#include <libusb.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most UTF-8 a string descriptor's 126 UTF-16 units can become, with the NUL. */
#define CORE_STRING_TEXT_SIZE (126 * 3 + 1)

/* Reads string descriptor index (from 1) in the first language the device lists, each of the two
 * requests bounded by timeout_ms, into text (CORE_STRING_TEXT_SIZE bytes). Returns
 * LIBUSB_SUCCESS, or libusb's error (LIBUSB_ERROR_OTHER for a descriptor that is no string). */
int core_read_string(libusb_device_handle* handle, uint8_t index, unsigned timeout_ms, char* text);

/* The text of a string descriptor as it arrived (length bytes): bLength, bDescriptorType 3, then
 * UTF-16LE code units; a lone surrogate becomes U+FFFD. false when the bytes are no string
 * descriptor. text has CORE_STRING_TEXT_SIZE bytes. */
bool core_decode_string(const uint8_t* bytes, size_t length, char* text);

#ifdef __cplusplus
}
#endif

#endif
