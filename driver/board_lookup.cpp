#include "driver/board_lookup.h"

#include <libusb.h>

#include "driver/failure_report.h"

std::optional<BoardLookup> LookForBoards(const DescriptorShortageWatch& shortage,
                                         int& libusbError) {
    BoardLookup lookup;
    auto ids = UsbIdsToLookFor();
    if (!ids) {
        libusbError = LIBUSB_ERROR_INVALID_PARAM;
        return std::nullopt;
    }
    lookup.ids = std::move(*ids);
    libusbError = LIBUSB_SUCCESS;
    lookup.context = AcquireLibusbContext(libusbError);
    if (!lookup.context) {
        ReportLibusbUnavailable(libusbError, shortage.Shortage());
        return std::nullopt;
    }
    if (const auto count = libusb_get_device_list(lookup.context.get(), &lookup.list.devices);
        count < 0) {
        lookup.list.devices = nullptr;
        libusbError = static_cast<int>(count);
        ReportLibusbUnavailable(libusbError, shortage.Shortage());
        return std::nullopt;
    }
    lookup.search = AttachedBoards(lookup.list.devices, lookup.ids);
    return lookup;
}
