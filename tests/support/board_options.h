// The emulated boards the library's and fx2ctl's tests plug in: one with port A's pins at a
// value in a socket of its own, or one whose N-th request meets a fault.
#pragma once

#include <cstdint>
#include <optional>

#include "emulator/model/board_faults.h"
#include "emulator/usb/emulated_board.h"

inline EmulatedBoardOptions Board(std::uint8_t portAPins, unsigned hubPort = 1) {
    EmulatedBoardOptions options;
    options.portAPins = portAPins;
    options.hubPort = hubPort;
    return options;
}

// Port A at 0x5A, and fault on the request-th request (from 1).
inline EmulatedBoardOptions WithFault(std::optional<unsigned> BoardFaults::*fault,
                                      unsigned request) {
    EmulatedBoardOptions options = Board(0x5A);
    options.faults.*fault = request;
    return options;
}
