// What the board shows a host that enumerates it at power-up, the same whichever USB end serves
// it (the umockdev testbed, the kernel's gadgetfs): a full-speed-capable device with one
// configuration and one vendor-specific interface without endpoints, since everything it does
// happens on endpoint 0.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "emulator/model/board_behaviour.h"

// product: the string it names itself with, beside the manufacturer "fx2-control", as the
// firmware does (board_strings.h); empty: no strings at all, as a blank chip. serialNumber: a
// serial number string beside them, which our firmware does not have (empty: none).
BoardDescriptors PowerUpDescriptors(std::uint16_t vendorId, std::uint16_t productId,
                                    std::string_view product, std::string_view serialNumber = {});

// A USB 2.0 device descriptor with one configuration, its strings at these indexes (0: none).
std::vector<std::uint8_t> DeviceDescriptor(std::uint8_t deviceClass, std::uint16_t vendorId,
                                           std::uint16_t productId, std::uint16_t release,
                                           std::uint8_t manufacturerString = 0,
                                           std::uint8_t productString = 0,
                                           std::uint8_t serialNumberString = 0);
