// A USB string descriptor's text as the kernel shows it in sysfs: UTF-16LE made UTF-8, up to the
// first NUL, a surrogate without its partner left out. Whatever a device sends, the result is
// valid UTF-8; it may hold any character, control characters too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

std::string StringDescriptorText(std::span<const std::uint8_t> descriptor);
