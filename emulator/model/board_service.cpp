#include "emulator/model/board_service.h"

#include <algorithm>
#include <exception>

#include "text/hex_format.h"

BoardAnswer AnswerOf(BoardBehaviour& board, const SetupPacket& setup,
                     std::span<const std::uint8_t> data) {
    try {
        return data.empty() ? board.Answer(setup) : board.AnswerWrite(setup, data);
    } catch (const std::exception& error) {
        return BoardAnswer::Stopped(std::string("the board's behaviour failed: ") + error.what());
    } catch (...) {
        return BoardAnswer::Stopped("the board's behaviour failed");
    }
}

std::vector<std::uint8_t> ReplyOnTheWire(const SetupPacket& setup, const BoardAnswer& answer) {
    if (!setup.ToHost() || (answer.outcome != RequestOutcome::Replied &&
                            answer.outcome != RequestOutcome::ShortReply)) {
        return {};
    }
    const std::size_t count = std::min(answer.data.size(), std::size_t{setup.length});
    return {answer.data.begin(), answer.data.begin() + static_cast<long>(count)};
}

std::string ShownAs(const BoardDescriptors& descriptors) {
    const auto& device = descriptors.device;
    return FormatHex(static_cast<std::uint32_t>(device[8] | device[9] << 8), 4) + ":" +
           FormatHex(static_cast<std::uint32_t>(device[10] | device[11] << 8), 4) +
           (descriptors.product.empty() ? "" : " \"" + descriptors.product + "\"");
}

bool Enumerable(const BoardDescriptors& descriptors) { return descriptors.device.size() >= 12; }
