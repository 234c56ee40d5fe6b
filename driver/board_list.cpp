#include "driver/board_list.h"

#include <libusb.h>

#include "driver/board_search.h"
#include "driver/descriptor_shortage.h"
#include "driver/ezusb_driver.h"
#include "driver/failure_report.h"
#include "driver/shared_libusb_context.h"
#include "driver/string_descriptor.h"

namespace {

std::optional<std::string> ProductOf(const AttachedBoard& board,
                                     const DescriptorShortageWatch& shortage) {
    const std::string description = DescribeUsbDevice(board.id, board.path.bus, board.address);
    libusb_device_handle* handle = nullptr;
    if (const int error = libusb_open(board.device, &handle); error != LIBUSB_SUCCESS) {
        ReportOpenRefused(description, error, shortage.Shortage());
        return std::nullopt;
    }
    std::string product;
    const int error =
        board.productString == 0
            ? LIBUSB_SUCCESS
            : ReadStringDescriptor(handle, board.productString, EzusbTransferTimeoutMs(), product);
    libusb_close(handle);
    if (error != LIBUSB_SUCCESS) {
        ReportProductStringUnreadable(description, error);
        return std::nullopt;
    }
    return product;
}

}  // namespace

std::optional<std::vector<ListedBoard>> ListEzusbBoards() {
    const auto ids = UsbIdsToLookFor();
    if (!ids) {
        return std::nullopt;
    }
    const DescriptorShortageWatch shortage;
    // The one the open boards share, or one for the listing alone.
    int error = LIBUSB_SUCCESS;
    const LibusbContextReference context = AcquireLibusbContext(error);
    if (!context) {
        ReportLibusbUnavailable(error, shortage.Shortage());
        return std::nullopt;
    }
    DeviceListOwner list;
    if (const auto count = libusb_get_device_list(context.get(), &list.devices); count < 0) {
        list.devices = nullptr;
        ReportLibusbUnavailable(static_cast<int>(count), shortage.Shortage());
        return std::nullopt;
    }
    const BoardSearch search = AttachedBoards(list.devices, *ids);
    if (!search.unreadable.empty()) {
        ReportUnreadableDevices(search.unreadable);
    }
    std::vector<ListedBoard> listed;
    for (const AttachedBoard& board : search.found) {
        listed.push_back({static_cast<unsigned>(listed.size()), board.path, board.id,
                          ProductOf(board, shortage)});
    }
    return listed;
}
