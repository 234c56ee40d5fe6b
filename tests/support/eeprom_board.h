// A board of the model with an EEPROM on its I2C bus, for one test: the part outlives the board's
// power-ups, and the board names itself from the settings its part holds at each, as our
// firmware does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/model/board_with_settings.h"
#include "emulator/model/eeprom_part.h"
#include "tests/support/emulated_board.h"

inline EepromPart::Options PartOfSize(std::size_t size, std::vector<std::uint8_t> contents = {}) {
    EepromPart::Options options;
    options.kind = *EepromKindOfSize(size);
    options.contents = std::move(contents);
    return options;
}

class EepromBoardForTest {
public:
    explicit EepromBoardForTest(EepromPart::Options part, EmulatedBoardOptions options = {})
        : part_(std::make_unique<EepromPart>(std::move(part))), emulated_(WithPart(options)) {}

    EepromPart& Part() { return *part_; }
    EmulatedBoardForTest& Emulated() { return emulated_; }
    std::vector<std::uint8_t> Contents() const { return part_->Contents(); }

private:
    EmulatedBoardOptions WithPart(EmulatedBoardOptions options) {
        options.makeBehaviour = [part = part_.get(), vendorId = options.vendorId,
                                 productId = options.productId](std::uint8_t pins) {
            return std::make_unique<BoardWithSettings>(std::make_unique<BoardModel>(pins, part),
                                                       vendorId, productId);
        };
        options.product.clear();
        return options;
    }

    std::unique_ptr<EepromPart> part_;
    EmulatedBoardForTest emulated_;
};
