#include "driver/board_list.h"

#include <libusb.h>

#include "driver/board_lookup.h"
#include "driver/ezusb_driver.h"
#include "driver/failure_report.h"
#include "driver/last_error_of.h"
#include "driver/string_descriptor.h"
#include "platform/last_error.h"

namespace {

// One of the board's strings: empty when it has none (index 0), nothing when it could not be
// read, which is then reported.
std::optional<std::string> StringOf(libusb_device_handle* handle, std::uint8_t index,
                                    std::string_view what, const std::string& description) {
    std::string text;
    if (index == 0) {
        return text;
    }
    const int error = ReadStringDescriptor(handle, index, EzusbTransferTimeoutMs(), text);
    if (error != LIBUSB_SUCCESS) {
        ReportStringUnreadable(what, description, error);
        return std::nullopt;
    }
    return text;
}

void ReadStrings(const AttachedBoard& board, const DescriptorShortageWatch& shortage,
                 ListedBoard& listed) {
    const std::string description = DescribeUsbDevice(board.id, board.path.bus, board.address);
    libusb_device_handle* handle = nullptr;
    if (const int error = libusb_open(board.device, &handle); error != LIBUSB_SUCCESS) {
        ReportOpenRefused(description, error, shortage.Shortage());
        return;
    }
    listed.product = StringOf(handle, board.productString, "product string", description);
    // A board that did not answer for its product will not answer for its serial number either.
    if (listed.product) {
        listed.serialNumber =
            StringOf(handle, board.serialNumberString, "serial number", description);
    }
    libusb_close(handle);
}

}  // namespace

std::optional<std::vector<ListedBoard>> ListEzusbBoards() {
    const DescriptorShortageWatch shortage;
    int error = LIBUSB_SUCCESS;
    // The context the open boards share, or one for the listing alone.
    const std::optional<BoardLookup> lookup = LookForBoards(shortage, error);
    if (!lookup) {
        SetLastError(
            LastErrorOfOpen(error, error == LIBUSB_ERROR_INVALID_PARAM ? 0 : shortage.Shortage()));
        return std::nullopt;
    }
    if (!lookup->search.unreadable.empty()) {
        ReportUnreadableDevices(lookup->search.unreadable);
    }
    std::vector<ListedBoard> listed;
    for (const AttachedBoard& board : lookup->search.found) {
        ListedBoard& entry = listed.emplace_back();
        entry.index = static_cast<unsigned>(listed.size() - 1);
        entry.path = board.path;
        entry.id = board.id;
        ReadStrings(board, shortage, entry);
    }
    return listed;
}
