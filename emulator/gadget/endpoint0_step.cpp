#include "emulator/gadget/endpoint0_step.h"

#include "emulator/model/board_service.h"

namespace {

constexpr std::uint8_t kSetConfiguration = 9;
constexpr std::uint8_t kSetInterface = 11;

}  // namespace

Endpoint0Step StepFor(const SetupPacket& setup, const BoardAnswer& answer) {
    using Kind = Endpoint0Step::Kind;
    const bool toHost = setup.ToHost();
    if (!toHost && setup.length > 0) {
        return {Kind::Nothing};
    }
    switch (answer.outcome) {
        case RequestOutcome::NoAnswer:
            return {Kind::Hold};
        case RequestOutcome::Stalled:
            return {Kind::Stall};
        case RequestOutcome::Replied:
        case RequestOutcome::ShortReply:
            break;
    }
    if (!toHost) {
        return {Kind::Acknowledge};
    }
    return {Kind::Send, ReplyOnTheWire(setup, answer)};
}

bool ConfiguresTheDevice(const SetupPacket& setup) {
    return setup.requestType == 0x00 && setup.request == kSetConfiguration && setup.value != 0;
}

bool AcknowledgedByTheEnd(const SetupPacket& setup) {
    return (setup.requestType == 0x00 && setup.request == kSetConfiguration) ||
           (setup.requestType == 0x01 && setup.request == kSetInterface);
}
