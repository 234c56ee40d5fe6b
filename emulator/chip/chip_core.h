// The chip's USB core answering endpoint 0 by itself, as it does while no firmware has taken
// endpoint 0 over (RENUM clear): the standard requests a host needs, from the core's own tables.
// A blank chip shows itself with them: IDs 04b4:8613, class FF/FF/FF, no strings, one
// configuration whose interface has alternate settings. (The load request 0xA0, which the core
// answers whatever the firmware does, is the blank chip's business: it holds the RAM.)
#pragma once

#include <cstdint>

#include "emulator/model/board_behaviour.h"

class ChipCore {
public:
    ChipCore() = default;
    // The core of a chip whose EEPROM holds a C0 image (boot_image.h): it enumerates with these
    // IDs in place of its own.
    ChipCore(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t release);

    // The device and configuration descriptors the core enumerates with; no strings.
    static BoardDescriptors Descriptors();
    // This core's: its own, or those of the C0 image.
    BoardDescriptors Shown() const;

    // GET_DESCRIPTOR for the device and its configuration, GET_STATUS, SET_CONFIGURATION,
    // GET_CONFIGURATION and SET_INTERFACE; a stall for every other request.
    BoardAnswer Answer(const SetupPacket& setup);

private:
    BoardAnswer Descriptor(const SetupPacket& setup) const;

    std::uint8_t configuration_ = 0;
    BoardDescriptors shown_ = Descriptors();
};
