// Faults scheduled on the emulated board, by the number of the request they strike (from 1, in
// the order the board receives requests).
#pragma once

#include <optional>

struct BoardFaults {
    std::optional<unsigned> stallOn;       // that request stalls whatever it asks
    std::optional<unsigned> noAnswerOn;    // that request is never answered
    std::optional<unsigned> shortReplyOn;  // that request gets only the first byte of its reply
    std::optional<unsigned> unplugAfter;   // the board is unplugged once it has answered that one
};
