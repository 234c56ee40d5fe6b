#include "emulator/model/board_model.h"

#include "protocol/mode_word.h"

BoardModel::BoardModel(std::uint8_t portAPins) { ports_.portAPins = portAPins; }

// Only port A's pins are wired to the outside world.
std::uint8_t BoardModel::PortState(std::size_t port) const {
    if (MODE_PORT_IS_OUTPUT(ports_.modeWord, port)) {
        return ports_.latches[port];
    }
    return port == 0 ? ports_.portAPins : MODE_OPEN_PINS;
}

BoardAnswer BoardModel::Answer(const SetupPacket& setup) { return BoardAnswer::Of(Reply(setup)); }

BoardReply BoardModel::Reply(const SetupPacket& setup) {
    const BoardRequestRule* rule = FindBoardRequest(setup.request);
    if (setup.requestType != kBoardRequestType || setup.length < kBoardReplyLength ||
        rule == nullptr) {
        return std::nullopt;
    }
    const std::size_t port = setup.index & kBoardPortIndexMask;
    const auto low = [](std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); };
    switch (rule->effect) {
        case BoardRequestEffect::StoreModeWord:
            ports_.modeWord = setup.value;
            return BoardReply({low(setup.value), static_cast<std::uint8_t>(setup.value >> 8)});
        case BoardRequestEffect::WritePortLatch:
            if (port >= kBoardPortCount) {
                return std::nullopt;
            }
            ports_.latches[port] = low(setup.value);
            return BoardReply({0, 0});
        case BoardRequestEffect::ReadPortState:
            if (port >= kBoardPortCount) {
                return std::nullopt;
            }
            return BoardReply({PortState(port), 0});
    }
    return std::nullopt;
}
