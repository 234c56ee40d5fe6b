#include "virtual_board/board_behaviours.h"

#include <utility>
#include <variant>

#include "emulator/chip/blank_chip.h"
#include "emulator/chip/ucsim_process.h"
#include "emulator/model/board_with_settings.h"

namespace {

// The firmware board for one emulated board: the one started and checked before the testbed
// came, then a fresh one (a new simulated chip from reset) at each re-plug.
std::function<std::unique_ptr<BoardBehaviour>(std::uint8_t)> FirmwarePowerUp(
    std::unique_ptr<FirmwareBoard> first, const FirmwareImage& image,
    const std::string& idleWaitLibrary, EepromPart* eeprom) {
    auto waiting = std::make_shared<std::unique_ptr<FirmwareBoard>>(std::move(first));
    return [waiting, image, idleWaitLibrary,
            eeprom](std::uint8_t pins) -> std::unique_ptr<BoardBehaviour> {
        if (*waiting) {
            return std::move(*waiting);
        }
        return std::make_unique<FirmwareBoard>(image, idleWaitLibrary, pins, eeprom);
    };
}

}  // namespace

std::string BoardBehaviours::Prepare(const LauncherOptions& options) {
    idleWaitLibrary_ = FindUcsimIdleWaitLibrary();
    blank_ = options.blank;
    vendorId_ = options.vendorId;
    productId_ = options.productId;
    if (const std::string error =
            eeproms_.Open(options.eeprom, [this](unsigned board) { cycles_.Cut(board); });
        !error.empty()) {
        return error;
    }
    const unsigned boardCount = options.AttachedBoards();
    if (options.firmware.empty() || boardCount == 0) {
        return {};
    }
    // The file is checked before anything runs it: s51 gets the checked image through its
    // console, never the path.
    FirmwareImageOrError read = ReadFirmwareImage(options.firmware);
    if (const auto* error = std::get_if<std::string>(&read)) {
        return "the firmware image " + options.firmware + ": " + *error;
    }
    image_ = std::get<FirmwareImage>(std::move(read));
    for (unsigned i = 0; i < boardCount; ++i) {
        auto chip = std::make_unique<FirmwareBoard>(image_, idleWaitLibrary_, options.portA,
                                                    eeproms_.Part(i + 1));
        if (!chip->Ready()) {
            return "the firmware image " + options.firmware +
                   " did not start in s51: " + chip->WhyNotReady();
        }
        firmware_.push_back(std::move(chip));
    }
    return {};
}

void BoardBehaviours::Apply(unsigned number, EmulatedBoardOptions& board) {
    if (!firmware_.empty()) {
        board.makeBehaviour = FirmwarePowerUp(std::move(firmware_[number - 1]), image_,
                                              idleWaitLibrary_, eeproms_.Part(number));
        if (eeproms_.Part(number) != nullptr) {
            board.product.clear();  // the firmware names itself, from its settings block
        }
    } else if (blank_) {
        // Blank at every power-up: a loaded firmware lives in RAM. Its simulator starts only
        // when a loader lets the CPU run, and strips umockdev's environment then.
        board.makeBehaviour = [idleWaitLibrary = idleWaitLibrary_,
                               eeprom = eeproms_.Part(number)](std::uint8_t pins) {
            return std::make_unique<BlankChip>(idleWaitLibrary, pins, eeprom);
        };
        board.product.clear();  // a blank chip names itself with nothing
    } else if (EepromPart* part = eeproms_.Part(number)) {
        // The model names itself from the settings its part holds, as the firmware does.
        board.makeBehaviour = [part, vendorId = vendorId_,
                               productId = productId_](std::uint8_t pins) {
            return std::make_unique<BoardWithSettings>(std::make_unique<BoardModel>(pins, part),
                                                       vendorId, productId);
        };
        board.product.clear();
    }
}
