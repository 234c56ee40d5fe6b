// The conformance run of the EEPROM requests (board_eeprom.h): boards with a part of each kind
// and without one, each freshly powered up, and the requests sent to it in order with what each
// must answer. The board model and the firmware in the simulated chip both pass it, so that what
// a host's tests learn from the model holds for the firmware.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "emulator/model/board_rules.h"
#include "emulator/model/eeprom_part.h"

struct EepromProtocolStep {
    std::string_view what;
    SetupPacket setup;
    BoardReply reply;
    std::vector<std::uint8_t> data{};  // the data stage to the board
};

struct EepromConformanceRun {
    std::string_view board;
    std::optional<EepromKind> part;      // none: no part on the bus
    std::vector<std::uint8_t> contents;  // empty: blank
    std::vector<EepromProtocolStep> steps;
};

std::span<const EepromConformanceRun> EepromConformanceRuns();
