#include "driver/ezusb_driver.h"

#include <libusb.h>

#include <atomic>
#include <vector>

#include "driver/board_choice.h"
#include "driver/board_search.h"
#include "driver/descriptor_shortage.h"
#include "driver/ezusb_device.h"
#include "driver/failure_report.h"
#include "driver/shared_libusb_context.h"
#include "driver/usb_id_list.h"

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
    const auto ids = UsbIdsToLookFor();
    if (!ids) {
        return nullptr;
    }
    bool malformedChoice = false;
    const std::optional<BoardChoice> choice = ChosenBoardFor(index, malformedChoice);
    if (malformedChoice) {
        return nullptr;
    }
    const DescriptorShortageWatch shortage;
    // Shared by every open board; if none is open it is made now, so that it sees the devices
    // attached by then, and it ends with this open if the open fails.
    int error = LIBUSB_SUCCESS;
    const LibusbContextReference context = AcquireLibusbContext(error);
    if (!context) {
        ReportLibusbUnavailable(error, shortage.Shortage());
        return nullptr;
    }
    DeviceListOwner list;
    if (const auto count = libusb_get_device_list(context.get(), &list.devices); count < 0) {
        list.devices = nullptr;
        ReportLibusbUnavailable(static_cast<int>(count), shortage.Shortage());
        return nullptr;
    }
    const BoardSearch search = AttachedBoards(list.devices, *ids);
    const AttachedBoard* board =
        SelectBoard(search.found, choice ? choice->selector : BoardSelector{index});
    const int shortageWhileListing = board == nullptr ? shortage.Shortage() : 0;
    if (!search.unreadable.empty()) {
        ReportUnreadableDevices(search.unreadable);
    }
    if (board == nullptr) {
        if (choice) {
            ReportNoChosenBoard(index, *choice, *ids, PathsOf(search.found), shortageWhileListing);
        } else {
            ReportNoMatchingDevice(*ids, index, search.found.size(), shortageWhileListing);
        }
        return nullptr;
    }
    // Opened through the device list, not by IDs, to learn why an open is refused.
    const std::string description = DescribeUsbDevice(board->id, board->path.bus, board->address);
    libusb_device_handle* handle = nullptr;
    if (error = libusb_open(board->device, &handle); error != LIBUSB_SUCCESS) {
        ReportOpenRefused(description, error, shortage.Shortage());
        return nullptr;
    }
    return std::make_unique<EzusbDevice>(context, handle, description, transferTimeoutMs.load());
}
