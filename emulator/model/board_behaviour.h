// What stands behind the emulated board's USB end: something that answers setup packets by the
// rules of board_rules.h and shows the state of the board's ports. The board model is one; the
// real firmware running in a simulated chip is another; a board with scheduled faults wraps
// either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/model/board_rules.h"
#include "emulator/model/setup_packet.h"

enum class RequestOutcome {
    Replied,     // the whole reply
    ShortReply,  // a scheduled fault cut the reply to its first byte
    Stalled,     // the board refused it, or a scheduled stall
    NoAnswer,    // a scheduled fault: the request stays unanswered until the host gives up
};

struct BoardAnswer {
    RequestOutcome outcome = RequestOutcome::Stalled;
    // The data stage to the host, as the board offers it; the USB end sends at most wLength.
    std::vector<std::uint8_t> data;
    // The board leaves the bus once this answer has been delivered.
    bool unplugAfterwards = false;
    // Why the board stopped working, when it did (a simulation that hung or ended): it then
    // answers nothing and leaves the bus, as a board that lost its power would.
    std::string stoppedBecause{};

    static BoardAnswer Stall() { return {}; }
    static BoardAnswer Stopped(std::string reason) {
        return {RequestOutcome::NoAnswer, {}, true, std::move(reason)};
    }
    static BoardAnswer Of(const BoardReply& reply) {
        if (!reply) {
            return Stall();
        }
        return {RequestOutcome::Replied, {reply->begin(), reply->end()}, false, {}};
    }
};

class BoardBehaviour {
public:
    virtual ~BoardBehaviour() = default;

    // The answer to one request; may change the state.
    virtual BoardAnswer Answer(const SetupPacket& setup) = 0;
    // What the outside world puts on port A's pins from now on.
    virtual void SetPortAPins(std::uint8_t pins) = 0;
    virtual BoardPorts Ports() const = 0;
    // True for a board that answers from memory, in no time and always: it may then answer
    // on the thread that asks. Anything else (a simulated chip) answers on a thread of its own.
    virtual bool AnswersAtOnce() const { return false; }
};
