// One request on endpoint 0 judged by the rules of usb_engine_rules.h, from what the firmware
// did to the engine's registers while it answered it (engine_script.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/engine_script.h"
#include "emulator/chip/usb_engine_rules.h"
#include "emulator/model/setup_packet.h"

struct RequestVerdict {
    bool ended = false;  // the firmware ended the request (EP0CS)
    bool stalled = false;
    std::vector<std::uint8_t> data;  // the IN stage as the engine took it
    bool byPointer = false;          // the IN stage is the descriptor SUDPTR points at
    // "rule-name: what the firmware did", in the order broken.
    std::vector<std::string> broken;
};

// The events from the SETUP packet's arrival to the end of the request.
RequestVerdict JudgeRequest(const SetupPacket& setup, std::span<const EngineEvent> events);
// The events of the last request after it had ended (before the firmware polled again): the next
// SETUP packet may have come by then, and every write acts on it. The rules broken, as
// RequestVerdict::broken.
std::vector<std::string> JudgeTail(std::span<const EngineEvent> events);

// The events of the start-up from reset: the firmware answers no request there (none has come).
std::vector<std::string> JudgeStartUp(std::span<const EngineEvent> events);

// "rule-name: what" for a rule of usb_engine_rules.h.
std::string BrokenRule(UsbRule rule, const std::string& what);
