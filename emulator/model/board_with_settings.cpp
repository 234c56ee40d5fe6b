#include "emulator/model/board_with_settings.h"

#include "emulator/model/board_descriptors.h"
#include "emulator/model/board_strings.h"

namespace {

constexpr std::uint8_t kStandardDeviceToHost = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kStringDescriptorType = 3;
constexpr std::uint16_t kUsEnglish = 0x0409;
// The configuration descriptor's iConfiguration.
constexpr std::size_t kConfigurationStringField = 6;

}  // namespace

BoardWithSettings::BoardWithSettings(std::unique_ptr<BoardModel> board, std::uint16_t vendorId,
                                     std::uint16_t productId)
    : board_(std::move(board)) {
    const auto& settings = board_->Settings();
    const std::string serial = settings ? settings->serial : std::string();
    descriptors_ = PowerUpDescriptors(vendorId, productId, kFirmwareProduct, serial);
    strings_ = {AsciiStringDescriptor(kFirmwareManufacturer),
                AsciiStringDescriptor(kFirmwareProduct),
                {},
                {}};
    if (settings) {
        strings_[SETTINGS_SERIAL_STRING_INDEX - 1] = settings->serialDescriptor;
        strings_[SETTINGS_NAME_STRING_INDEX - 1] = settings->nameDescriptor;
        descriptors_.serialNumber = settings->serial;
        if (!settings->nameDescriptor.empty()) {
            descriptors_.configuration[kConfigurationStringField] = SETTINGS_NAME_STRING_INDEX;
            descriptors_.configurationString = settings->name;
        }
    }
}

BoardAnswer BoardWithSettings::Answer(const SetupPacket& setup) {
    if (setup.requestType != kStandardDeviceToHost || setup.request != kGetDescriptor ||
        setup.value >> 8 != kStringDescriptorType) {
        return board_->Answer(setup);
    }
    const std::size_t index = setup.value & 0xFF;
    if (index == 0) {
        return BoardAnswer::Of(
            BoardReply({4, kStringDescriptorType, kUsEnglish & 0xFF, kUsEnglish >> 8}));
    }
    if (index > strings_.size() || strings_[index - 1].empty()) {
        return BoardAnswer::Stall();
    }
    return BoardAnswer::Of(BoardReply(strings_[index - 1]));
}
