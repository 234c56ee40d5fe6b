#include "emulator/model/board_event.h"

#include <algorithm>

#include "text/hex_format.h"

namespace {

std::string Hex(unsigned number, int digits) { return FormatHex(number, digits); }

// A loader's writes carry up to a kilobyte: the log shows where they start.
constexpr std::size_t kSentBytesShown = 8;

std::string FormatPorts(const BoardPorts& ports) {
    std::string text = "mode=" + Hex(ports.modeWord, 4) + " PA=" + Hex(ports.portAPins, 2) + "/" +
                       Hex(ports.latches[0], 2);
    for (std::size_t port = 1; port < kBoardPortCount; ++port) {
        text += " P" + std::string(1, static_cast<char>('A' + port)) + "=" +
                Hex(ports.latches[port], 2);
    }
    if (ports.directions != DirectionsOfModeWord(ports.modeWord)) {
        text += " OE=" + FormatHexBytes(ports.directions, "/");
    }
    return text;
}

// The board's requests are vendor requests to the device; a standard request with the same
// number (GET_DESCRIPTOR is 6) is none of them.
const BoardRequestRule* RuleOf(const SetupPacket& setup) {
    constexpr std::uint8_t kTypeAndRecipient = 0x7F;
    constexpr std::uint8_t kVendorToDevice = 0x40;
    return (setup.requestType & kTypeAndRecipient) == kVendorToDevice
               ? FindBoardRequest(setup.request)
               : nullptr;
}

std::string FormatSetup(const SetupPacket& setup, std::span<const std::uint8_t> sent) {
    const BoardRequestRule* rule = RuleOf(setup);
    std::string text = Hex(setup.requestType, 2) + " " + Hex(setup.request, 2) + " " +
                       Hex(setup.value, 4) + " " + Hex(setup.index, 4) + " " +
                       Hex(setup.length, 4) + " " +
                       (rule != nullptr ? std::string(rule->name) : "?");
    if (!sent.empty()) {
        text += " [" + FormatHexBytes(sent.first(std::min(sent.size(), kSentBytesShown)), " ") +
                (sent.size() > kSentBytesShown ? " ..." : "") + "]";
    }
    return text;
}

std::string FormatOutcome(const BoardEvent& event) {
    const std::string bytes = FormatHexBytes(event.reply, " ");
    switch (event.outcome) {
        case RequestOutcome::Replied:
            return bytes.empty() ? "(no data)" : bytes;
        case RequestOutcome::ShortReply:
            return bytes + " (short reply)";
        case RequestOutcome::Stalled:
            return "STALL";
        case RequestOutcome::NoAnswer:
            return "NO ANSWER";
    }
    return "?";
}

}  // namespace

std::string FormatBoardEvent(const BoardEvent& event) {
    switch (event.kind) {
        case BoardEventKind::Request:
            return "request " + std::to_string(event.number) + ": " +
                   FormatSetup(event.setup, event.sent) + " -> " + FormatOutcome(event) + " | " +
                   FormatPorts(event.ports);
        case BoardEventKind::PortAChanged:
            return "port A pins changed | " + FormatPorts(event.ports);
        case BoardEventKind::Unplugged:
            return "unplugged | " + FormatPorts(event.ports);
        case BoardEventKind::Replugged:
            return "re-plugged | " + FormatPorts(event.ports);
        case BoardEventKind::Stopped:
            return "stopped: " + event.reason + " | " + FormatPorts(event.ports);
        case BoardEventKind::Reenumerated:
            return "re-enumerated as " + event.reason + " | " + FormatPorts(event.ports);
    }
    return "?";
}
