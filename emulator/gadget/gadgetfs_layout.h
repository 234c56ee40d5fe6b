// What gadgetfs takes on the controller's endpoint-0 file before it puts a device on the bus:
// a 32-bit tag 0, the full-speed configuration (with all that follows it), the high-speed one,
// and the device descriptor. The board shows the same configuration at both speeds: it has no
// endpoints of its own whose packet size would differ.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/model/board_behaviour.h"

std::vector<std::uint8_t> GadgetfsConfiguration(const BoardDescriptors& descriptors);
