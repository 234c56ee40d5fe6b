// What the emulated board reports to its observers: one event for each request it receives and
// for each change made from outside, with the state that results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/model/board_behaviour.h"

enum class BoardEventKind { Request, PortAChanged, Unplugged, Replugged, Stopped, Reenumerated };

struct BoardEvent {
    BoardEventKind kind = BoardEventKind::Request;
    unsigned number = 0;  // of the request, from 1; 0 for other events
    SetupPacket setup;
    RequestOutcome outcome = RequestOutcome::Replied;
    std::vector<std::uint8_t> reply;   // the bytes sent back
    BoardPorts ports;                  // after the event
    std::string reason{};              // why the board stopped, for Stopped; how it shows itself
                                       // now, for Reenumerated
    std::vector<std::uint8_t> sent{};  // the data stage the host sent to the board
};

// One line, such as
// "request 1: C0 00 0954 0000 0002 MODE -> 54 09 | mode=0954 PA=5A/00 PB=00 PC=00 PD=00 PE=00"
// (PA shows its input pins, then its latch). A request with a data stage to the board shows
// its first bytes after the name: "40 05 0000 0001 0003 CHANGE_PINS [00 F0 00] -> (no data)".
// Where single pins' directions differ from what the mode word made them, the output enables
// of ports A to E follow: "... PE=22 OE=00/F0/FF/FF/FF".
// A board that stops working says why: "stopped: REASON | mode=...", and an unplug follows.
// One that comes back as a new device says as what: "re-enumerated as 04B4:8613 "PRODUCT" | ...".
std::string FormatBoardEvent(const BoardEvent& event);
