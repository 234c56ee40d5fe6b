#include "driver/ezusb_driver.h"

#include <libusb.h>

#include <atomic>
#include <vector>

#include "driver/board_choice.h"
#include "driver/board_lookup.h"
#include "driver/ezusb_device.h"
#include "driver/failure_report.h"
#include "driver/last_error_of.h"
#include "platform/last_error.h"

namespace {

std::atomic<unsigned> transferTimeoutMs{kEzusbTransferTimeoutMs};

std::vector<UsbPortPath> PathsOf(const std::vector<AttachedBoard>& boards) {
    std::vector<UsbPortPath> paths;
    for (const AttachedBoard& board : boards) {
        paths.push_back(board.path);
    }
    return paths;
}

}  // namespace

unsigned ReplaceEzusbTransferTimeoutMs(unsigned milliseconds) {
    return transferTimeoutMs.exchange(milliseconds);
}

unsigned EzusbTransferTimeoutMs() { return transferTimeoutMs.load(); }

std::unique_ptr<Device> OpenEzusbDevice(unsigned index) {
    bool malformedChoice = false;
    const std::optional<BoardChoice> choice = ChosenBoardFor(index, malformedChoice);
    if (malformedChoice) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const DescriptorShortageWatch shortage;
    int error = LIBUSB_SUCCESS;
    std::optional<BoardLookup> lookup = LookForBoards(shortage, error);
    if (!lookup) {
        SetLastError(
            LastErrorOfOpen(error, error == LIBUSB_ERROR_INVALID_PARAM ? 0 : shortage.Shortage()));
        return nullptr;
    }
    const BoardSearch& search = lookup->search;
    const AttachedBoard* board =
        SelectBoard(search.found, choice ? choice->selector : BoardSelector{index});
    const int shortageWhileListing = board == nullptr ? shortage.Shortage() : 0;
    if (!search.unreadable.empty()) {
        ReportUnreadableDevices(search.unreadable);
    }
    if (board == nullptr) {
        if (choice) {
            ReportNoChosenBoard(index, *choice, lookup->ids, PathsOf(search.found),
                                shortageWhileListing);
        } else {
            ReportNoMatchingDevice(lookup->ids, index, search.found.size(), shortageWhileListing);
        }
        SetLastError(LastErrorOfOpen(LIBUSB_ERROR_NOT_FOUND, shortageWhileListing));
        return nullptr;
    }
    // Opened through the device list, not by IDs, to learn why an open is refused.
    const std::string description = DescribeUsbDevice(board->id, board->path.bus, board->address);
    libusb_device_handle* handle = nullptr;
    if (error = libusb_open(board->device, &handle); error != LIBUSB_SUCCESS) {
        const int shortageWhileOpening = shortage.Shortage();
        ReportOpenRefused(description, error, shortageWhileOpening);
        SetLastError(LastErrorOfOpen(error, shortageWhileOpening));
        return nullptr;
    }
    return std::make_unique<EzusbDevice>(lookup->context, handle, description,
                                         transferTimeoutMs.load());
}
