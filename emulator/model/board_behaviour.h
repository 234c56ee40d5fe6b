// What stands behind the emulated board's USB end: something that answers setup packets by the
// rules of board_rules.h and shows the state of the board's ports. The board model is one; the
// real firmware running in a simulated chip is another; a board with scheduled faults wraps
// either.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
    // Once this answer has been delivered the board leaves the bus and comes back as a new
    // device with descriptors of its own (BoardBehaviour::Reenumerate), as a chip does when the
    // firmware a loader put there starts.
    bool reenumerates = false;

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

// What a host reads from a device when it enumerates it: the device descriptor, the
// configuration descriptor with all that follows it, and the strings these name as the kernel
// shows them (UTF-8, any character; empty when there are none).
struct BoardDescriptors {
    std::vector<std::uint8_t> device;
    std::vector<std::uint8_t> configuration;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    // The configuration's string (iConfiguration), which the kernel shows as the device's
    // `configuration`: our firmware's name from its settings block.
    std::string configurationString{};
};

// Why a board stopped when its EEPROM's scheduled power loss came (BoardAnswer::Stopped).
inline constexpr const char* kPowerLostReason =
    "the power was cut while the board wrote its EEPROM (the scheduled power loss)";

class BoardBehaviour {
public:
    virtual ~BoardBehaviour() = default;

    // The answer to one request; may change the state.
    virtual BoardAnswer Answer(const SetupPacket& setup) = 0;
    // The answer to a control write, with what the host sent in its data stage. Boards that take
    // no such data answer as for the setup packet alone.
    virtual BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) {
        static_cast<void>(data);
        return Answer(setup);
    }
    // After an answer that said it re-enumerates: the descriptors the board now shows, once it
    // is ready to show them; nothing if it stays as it was.
    virtual std::optional<BoardDescriptors> Reenumerate() { return std::nullopt; }
    // The descriptors the board shows when it is plugged in, for a board that has its own
    // (a blank chip); nothing: the emulated board's usual ones.
    virtual std::optional<BoardDescriptors> Descriptors() const { return std::nullopt; }
    // What the outside world puts on port A's pins from now on.
    virtual void SetPortAPins(std::uint8_t pins) = 0;
    virtual BoardPorts Ports() const = 0;
    // True for a board that answers from memory, in no time and always: it may then answer
    // on the thread that asks. Anything else (a simulated chip) answers on a thread of its own.
    virtual bool AnswersAtOnce() const { return false; }
};
