#include "emulator/model/board_eeprom.h"

#include "protocol/eeprom_protocol.h"

namespace {

const BoardReply kStall = std::nullopt;

}  // namespace

bool IsEepromRequest(std::uint8_t request) {
    return request == BOARD_EEPROM_REQUEST || request == BOARD_EEPROM_WIDE_REQUEST ||
           request == BOARD_EEPROM_WIDTH_REQUEST || request == BOARD_EEPROM_INFO_REQUEST;
}

BoardEeprom::BoardEeprom(EepromPart* part) : part_(part), master_(part) {
    if (part != nullptr) {
        part->PoweredUp();
    }
    found_ = master_.Find();
    if (found_) {
        const FoundEeprom found = *found_;
        settings_ = FindBoardSettings(
            [this, found](unsigned address, unsigned count) {
                return master_.Read(found, address, count);
            },
            found.Span());
    }
}

BoardReply BoardEeprom::Answer(const SetupPacket& setup, std::span<const std::uint8_t> data) {
    const bool wholeBoard =
        setup.requestType == BOARD_REQUEST_TYPE && setup.value == 0 && setup.index == 0;
    switch (setup.request) {
        case BOARD_EEPROM_WIDTH_REQUEST:
            if (!wholeBoard || setup.length < BOARD_EEPROM_WIDTH_LENGTH) {
                return kStall;
            }
            return std::vector<std::uint8_t>{
                static_cast<std::uint8_t>(found_ && found_->addressBytes == 2 ? 1 : 0)};
        case BOARD_EEPROM_INFO_REQUEST:
            if (!wholeBoard || setup.length < BOARD_EEPROM_INFO_LENGTH) {
                return kStall;
            }
            return Info();
        case BOARD_EEPROM_REQUEST:
        case BOARD_EEPROM_WIDE_REQUEST:
            return Transfer(setup, data);
        default:
            return kStall;
    }
}

BoardReply BoardEeprom::Transfer(const SetupPacket& setup, std::span<const std::uint8_t> data) {
    const bool reads = setup.requestType == BOARD_REQUEST_TYPE;
    const bool writes = setup.requestType == BOARD_REQUEST_TYPE_OUT;
    const bool fits = found_ &&
                      (setup.request == BOARD_EEPROM_REQUEST || found_->addressBytes == 2) &&
                      setup.index == 0 && setup.length > 0 &&
                      (writes || setup.length <= BOARD_EEPROM_READ_MOST) &&
                      static_cast<unsigned long>(setup.value) + setup.length <= found_->Span();
    if (!(reads || writes) || !fits) {
        return kStall;
    }
    if (reads) {
        return master_.Read(*found_, setup.value, setup.length);
    }
    if (data.size() != setup.length || !master_.Write(*found_, setup.value, data)) {
        return kStall;
    }
    return std::vector<std::uint8_t>{};
}

BoardReply BoardEeprom::Info() {
    std::vector<std::uint8_t> info(BOARD_EEPROM_INFO_LENGTH, 0);
    if (!found_) {
        return info;
    }
    if (!sizeLog2_) {
        sizeLog2_ = master_.SizeLog2(*found_);
        if (!sizeLog2_) {
            return kStall;
        }
    }
    info[BOARD_EEPROM_INFO_BUS_ADDRESS] = found_->busAddress;
    info[BOARD_EEPROM_INFO_ADDRESS_BYTES] = static_cast<std::uint8_t>(found_->addressBytes);
    info[BOARD_EEPROM_INFO_SIZE] = static_cast<std::uint8_t>(*sizeLog2_);
    info[BOARD_EEPROM_INFO_PAGE] = static_cast<std::uint8_t>(found_->PageSize());
    // What the boot ROM found at power-up: the board model's part is there from the start.
    info[BOARD_EEPROM_INFO_BOOT_ID] = static_cast<std::uint8_t>(
        found_->addressBytes == 2 ? BOARD_EEPROM_BOOT_TWO_BYTES : BOARD_EEPROM_BOOT_ONE_BYTE);
    info[BOARD_EEPROM_INFO_FLAGS] = settings_ ? BOARD_EEPROM_TOOK_SETTINGS : 0;
    return info;
}
