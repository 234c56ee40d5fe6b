#include "emulator/model/board_strings.h"

namespace {

constexpr std::uint8_t kStandardDeviceToHost = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kStringDescriptorType = 3;
constexpr std::uint16_t kUsEnglish = 0x0409;

BoardAnswer Reply(std::vector<std::uint8_t> bytes) {
    return {RequestOutcome::Replied, std::move(bytes), false};
}

}  // namespace

// At most 126 characters fit the descriptor's one-byte length.
std::vector<std::uint8_t> StringDescriptor(std::string_view text) {
    text = text.substr(0, 126);
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(2 + 2 * text.size()),
                                       kStringDescriptorType};
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

BoardWithStrings::BoardWithStrings(std::unique_ptr<BoardBehaviour> board,
                                   std::vector<std::string> strings)
    : board_(std::move(board)), strings_(std::move(strings)) {}

BoardAnswer BoardWithStrings::Answer(const SetupPacket& setup) {
    if (setup.requestType != kStandardDeviceToHost || setup.request != kGetDescriptor ||
        setup.value >> 8 != kStringDescriptorType) {
        return board_->Answer(setup);
    }
    if (strings_.empty()) {
        return board_->Answer(setup);
    }
    const std::size_t index = setup.value & 0xFF;
    if (index > strings_.size()) {
        return BoardAnswer::Stall();
    }
    if (index == 0) {
        return Reply({4, kStringDescriptorType, kUsEnglish & 0xFF, kUsEnglish >> 8});
    }
    return Reply(StringDescriptor(strings_[index - 1]));
}

std::optional<BoardDescriptors> BoardWithStrings::Reenumerate() {
    auto descriptors = board_->Reenumerate();
    if (descriptors) {
        strings_.clear();
    }
    return descriptors;
}

std::vector<std::string> BoardStrings(std::string_view product, std::string_view serialNumber) {
    if (product.empty()) {
        return {};
    }
    std::vector<std::string> strings = {std::string(kFirmwareManufacturer), std::string(product)};
    if (!serialNumber.empty()) {
        strings.emplace_back(serialNumber);
    }
    return strings;
}
