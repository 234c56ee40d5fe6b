#include "emulator/model/board_model.h"

#include "protocol/mode_word.h"

namespace {

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

BoardModel::BoardModel(std::uint8_t portAPins, EepromPart* part) : eeprom_(part) {
    ports_.portAPins = portAPins;
    if (const auto& settings = eeprom_.Settings()) {
        ports_.latches = settings->latches;
        ports_.directions = settings->directions;
    }
}

// Pin by pin: an output drives its latch bit. Only port A's pins are wired to the outside world.
std::uint8_t BoardModel::Level(std::size_t port) const {
    const std::uint8_t outputs = ports_.directions[port];
    const std::uint8_t pins = port == 0 ? ports_.portAPins : MODE_OPEN_PINS;
    return static_cast<std::uint8_t>((ports_.latches[port] & outputs) | (pins & ~outputs));
}

BoardAnswer BoardModel::AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) {
    BoardAnswer answer = BoardAnswer::Of(Reply(setup, data));
    if (eeprom_.PowerLost()) {
        // The power went while the board wrote its part: the request is never answered.
        return BoardAnswer::Stopped(kPowerLostReason);
    }
    return answer;
}

BoardReply BoardModel::Reply(const SetupPacket& setup, std::span<const std::uint8_t> data) {
    if (IsEepromRequest(setup.request)) {
        return eeprom_.Answer(setup, data);
    }
    const auto accepted = AcceptBoardRequest(setup, data);
    if (!accepted) {
        return std::nullopt;
    }
    const std::size_t port = accepted->port;
    std::uint8_t& latch = ports_.latches[port];
    std::uint8_t& directions = ports_.directions[port];
    switch (accepted->rule->effect) {
        case BoardRequestEffect::StoreModeWord:
            ports_.modeWord = setup.value;
            ports_.directions = DirectionsOfModeWord(setup.value);
            return BoardReply({Low(setup.value), High(setup.value)});
        case BoardRequestEffect::WritePortLatch:
            latch = Low(setup.value);
            return BoardReply({0, 0});
        case BoardRequestEffect::ReadPortState:
            return BoardReply({Level(port), 0});
        case BoardRequestEffect::ReplyFeatures:
            return BoardReply({BOARD_PROTOCOL_VERSION, 0, Low(kBoardOffers), High(kBoardOffers)});
        case BoardRequestEffect::ChangePins:
            latch = static_cast<std::uint8_t>(
                ((latch & ~data[BOARD_CHANGE_PINS_CLEAR]) | data[BOARD_CHANGE_PINS_SET]) ^
                data[BOARD_CHANGE_PINS_TOGGLE]);
            return BoardReply(std::vector<std::uint8_t>{});
        case BoardRequestEffect::SetDirections: {
            const std::uint8_t mask = data[BOARD_SET_DIRECTIONS_MASK];
            directions = static_cast<std::uint8_t>((directions & ~mask) |
                                                   (data[BOARD_SET_DIRECTIONS_OUTPUTS] & mask));
            return BoardReply(std::vector<std::uint8_t>{});
        }
        case BoardRequestEffect::ReadBoardState: {
            std::vector<std::uint8_t> state(BOARD_STATE_LENGTH);
            for (std::size_t each = 0; each < kBoardPortCount; ++each) {
                state[BOARD_STATE_LEVELS + each] = Level(each);
                state[BOARD_STATE_LATCHES + each] = ports_.latches[each];
                state[BOARD_STATE_DIRECTIONS + each] = ports_.directions[each];
            }
            state[BOARD_STATE_MODE_WORD] = Low(ports_.modeWord);
            state[BOARD_STATE_MODE_WORD + 1] = High(ports_.modeWord);
            return state;
        }
    }
    return std::nullopt;
}
