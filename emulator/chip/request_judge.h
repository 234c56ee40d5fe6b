// One request on endpoint 0 judged by the rules of usb_engine_rules.h, from what the firmware
// wrote to the engine's registers while it answered it.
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
    // "rule-name: what the firmware did", in the order broken.
    std::vector<std::string> broken;
};

// The writes from the SETUP packet's arrival to the end of the request.
RequestVerdict JudgeRequest(const SetupPacket& setup, std::span<const EngineWrite> writes);
// The writes the firmware made for the last request after it had ended (before it polled again):
// the next SETUP packet may have come by then, and every one of them acts on it. The rules
// broken, as RequestVerdict::broken.
std::vector<std::string> JudgeTail(std::span<const EngineWrite> writes);

// "rule-name: what" for a rule of usb_engine_rules.h.
std::string BrokenRule(UsbRule rule, const std::string& what);
