// What FunctionFS takes on its ep0 file before the gadget may be bound: the function's
// descriptors (what follows the configuration descriptor, which the composite layer writes from
// configfs), then its strings. The flags let every request that is not the standard ones the
// composite layer answers reach the board, those to the device included, in the address state
// too: a loader writes a blank chip's RAM with requests to the device.
//
// What FunctionFS cannot show as the board's tables have it: an endpoint descriptor becomes an
// endpoint of the controller's choosing, and the function enables all of its endpoints whatever
// the alternate setting; so the interfaces keep their alternate settings but go without the
// endpoints of their own (the emulated board serves endpoint 0 alone), and without strings.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/model/board_behaviour.h"

std::vector<std::uint8_t> FunctionfsDescriptors(const BoardDescriptors& descriptors);
std::vector<std::uint8_t> FunctionfsStrings();
