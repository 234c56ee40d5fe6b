// What the board's end does on gadgetfs's endpoint-0 file to carry out an answer. gadgetfs has
// no call for a stall: a read during a request that sends to the host stalls it, and so does a
// write during one that receives. A request that receives data has had its data stage taken
// (and acknowledged) by the controller before the board sees it, so it cannot be stalled.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/model/board_behaviour.h"

struct Endpoint0Step {
    enum class Kind {
        Send,         // write the bytes: the data stage to the host, at most wLength
        Acknowledge,  // read nothing: the status stage of a request without data
        Stall,        // the call in the wrong direction
        Hold,         // nothing: the host's transfer waits until its timeout ends it
        Nothing,      // the controller finished the request already (a write with data)
    };
    Kind kind = Kind::Stall;
    std::vector<std::uint8_t> bytes{};

    friend bool operator==(const Endpoint0Step&, const Endpoint0Step&) = default;
};

Endpoint0Step StepFor(const SetupPacket& setup, const BoardAnswer& answer);
// The standard requests gadgetfs hands on only for the board's end to acknowledge: the board
// itself never sees them, as it never does behind the umockdev testbed, where they are ioctls.
bool AcknowledgedByTheEnd(const SetupPacket& setup);
// SET_CONFIGURATION to a configuration: the host's last step of enumerating the board.
bool ConfiguresTheDevice(const SetupPacket& setup);
