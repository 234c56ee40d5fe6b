// A device's strings (its product name, for one), read with the standard GET_DESCRIPTOR request
// and turned from USB's UTF-16 into UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct libusb_device_handle;

// Reads string descriptor `index` (from 1) in the first language the device lists, each of the
// two requests bounded by timeoutMs. Returns LIBUSB_SUCCESS and the text, or libusb's error
// (LIBUSB_ERROR_OTHER for a descriptor that is not a string).
int ReadStringDescriptor(libusb_device_handle* handle, std::uint8_t index, unsigned timeoutMs,
                         std::string& text);

// The text of a string descriptor as it arrived: bLength, bDescriptorType 3, then UTF-16LE code
// units. A lone surrogate becomes U+FFFD. Nothing when the bytes are no string descriptor.
std::optional<std::string> DecodeStringDescriptor(std::span<const std::uint8_t> bytes);
