// What a host reads from the firmware in a simulated chip when it enumerates it: the device and
// configuration descriptors and the strings they name, asked with standard GET_DESCRIPTOR
// requests as the kernel asks them.
#pragma once

#include <optional>

#include "emulator/chip/simulated_chip.h"
#include "emulator/model/board_behaviour.h"

// Nothing if the firmware does not answer them as a host can take them.
std::optional<BoardDescriptors> EnumerateFirmware(SimulatedChip& chip);
