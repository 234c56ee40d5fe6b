#include "driver/ezusb_driver.h"

#include "core/board.h"
#include "driver/ezusb_device.h"
#include "driver/last_error_of.h"
#include "platform/last_error.h"

EzusbDriver::EzusbDriver(std::optional<BoardChoice> chosen) : chosen_(std::move(chosen)) {}

std::unique_ptr<Device> EzusbDriver::operator()(unsigned index) const {
    core_selector selector{};
    selector.index = index;
    const core_selector* named = &selector;
    if (index == 0) {
        // The person's choice, or none: the core reads FX2_CONTROL_BOARD at each open.
        if (chosen_) {
            selector = CoreSelectorOf(chosen_->selector);
        } else {
            named = nullptr;
        }
    }
    core_board* board = nullptr;
    if (const int failed = core_open_board(named, &board); failed != FX2_OK) {
        SetLastError(LastErrorOf(failed));
        return nullptr;
    }
    return std::make_unique<EzusbDevice>(board);
}
