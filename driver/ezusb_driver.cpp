#include "driver/ezusb_driver.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <vector>

#include "driver/descriptor_shortage.h"
#include "driver/ezusb_device.h"
#include "driver/failure_report.h"
#include "driver/shared_libusb_context.h"
#include "driver/usb_id_list.h"

namespace {

// One attached device with matching IDs, with what fixes its place in the count.
struct Candidate {
    libusb_device* device = nullptr;
    UsbId id;
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> portPath;
    std::uint8_t address = 0;

    auto OrderKey() const { return std::tie(bus, portPath, address); }
};

std::optional<std::vector<UsbId>> UsbIdsToLookFor() {
    const char* value = std::getenv(kUsbIdsVariable);
    if (value == nullptr) {
        return DefaultUsbIds();
    }
    auto ids = ParseUsbIdList(value);
    if (!ids) {
        ReportMalformedUsbIds(value);
    }
    return ids;
}

// The devices with matching IDs, in the order that counts them, and those whose descriptor
// could not be read, so that nobody is told "found 0" when a board was there but unreadable.
struct Search {
    std::vector<Candidate> found;
    std::vector<UnreadableDevice> unreadable;
};

Search MatchingDevices(libusb_device* const* devices, const std::vector<UsbId>& ids) {
    Search search;
    for (; *devices != nullptr; ++devices) {
        libusb_device_descriptor descriptor{};
        if (const int error = libusb_get_device_descriptor(*devices, &descriptor);
            error != LIBUSB_SUCCESS) {
            search.unreadable.push_back(
                {libusb_get_bus_number(*devices), libusb_get_device_address(*devices), error});
            continue;
        }
        const UsbId id{descriptor.idVendor, descriptor.idProduct};
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            continue;
        }
        Candidate candidate{
            *devices, id, libusb_get_bus_number(*devices), {}, libusb_get_device_address(*devices)};
        std::uint8_t ports[8] = {};
        const int depth = libusb_get_port_numbers(*devices, ports, sizeof ports);
        if (depth > 0) {
            candidate.portPath.assign(ports, ports + depth);
        }
        search.found.push_back(std::move(candidate));
    }
    std::sort(search.found.begin(), search.found.end(),
              [](const Candidate& a, const Candidate& b) { return a.OrderKey() < b.OrderKey(); });
    return search;
}

struct DeviceListOwner {
    libusb_device** devices = nullptr;
    ~DeviceListOwner() {
        if (devices != nullptr) {
            libusb_free_device_list(devices, 1);
        }
    }
};

std::atomic<unsigned> transferTimeoutMs{kEzusbTransferTimeoutMs};

}  // namespace

unsigned ReplaceEzusbTransferTimeoutMs(unsigned milliseconds) {
    return transferTimeoutMs.exchange(milliseconds);
}

std::unique_ptr<Device> OpenEzusbDevice(unsigned index) {
    const auto ids = UsbIdsToLookFor();
    if (!ids) {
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
    const Search search = MatchingDevices(list.devices, *ids);
    const bool tooFew = index >= search.found.size();
    const int shortageWhileListing = tooFew ? shortage.Shortage() : 0;
    if (!search.unreadable.empty()) {
        ReportUnreadableDevices(search.unreadable);
    }
    if (tooFew) {
        ReportNoMatchingDevice(*ids, index, search.found.size(), shortageWhileListing);
        return nullptr;
    }
    // Opened through the device list, not by IDs, to learn why an open is refused.
    const Candidate& board = search.found[index];
    const std::string description = DescribeUsbDevice(board.id, board.bus, board.address);
    libusb_device_handle* handle = nullptr;
    if (error = libusb_open(board.device, &handle); error != LIBUSB_SUCCESS) {
        ReportOpenRefused(description, error, shortage.Shortage());
        return nullptr;
    }
    return std::make_unique<EzusbDevice>(context, handle, description, transferTimeoutMs.load());
}
