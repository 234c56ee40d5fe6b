// The descriptors an emulated device shows in sysfs, where libusb reads them, as hexadecimal text
// for a umockdev device description.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A full-speed-capable board with one configuration and one vendor-specific interface without
// endpoints: everything it does happens on endpoint 0. namesItself: its device descriptor points
// at a manufacturer string 1 and a product string 2, as the firmware's does (board_strings.h);
// otherwise at none, as a blank chip's.
std::string BoardDescriptorsHex(std::uint16_t vendorId, std::uint16_t productId, bool namesItself,
                                std::string_view serialNumber = {});

// A USB 2.0 root hub.
std::string RootHubDescriptorsHex();
