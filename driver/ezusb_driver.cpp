#include "driver/ezusb_driver.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <vector>

#include "driver/ezusb_device.h"
#include "driver/failure_report.h"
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

std::vector<Candidate> MatchingDevices(libusb_device* const* devices,
                                       const std::vector<UsbId>& ids) {
    std::vector<Candidate> found;
    for (; *devices != nullptr; ++devices) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(*devices, &descriptor) != LIBUSB_SUCCESS) {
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
        found.push_back(std::move(candidate));
    }
    std::sort(found.begin(), found.end(),
              [](const Candidate& a, const Candidate& b) { return a.OrderKey() < b.OrderKey(); });
    return found;
}

// The context's lifetime until the board is open; then the device owns it.
struct ContextOwner {
    libusb_context* context = nullptr;
    ~ContextOwner() {
        if (context != nullptr) {
            libusb_exit(context);
        }
    }
};

struct DeviceListOwner {
    libusb_device** devices = nullptr;
    ~DeviceListOwner() {
        if (devices != nullptr) {
            libusb_free_device_list(devices, 1);
        }
    }
};

}  // namespace

std::unique_ptr<Device> OpenEzusbDevice(unsigned index) {
    const auto ids = UsbIdsToLookFor();
    if (!ids) {
        return nullptr;
    }
    // A context of its own for every open board: nothing outlives the board, and a board opened
    // later sees the devices attached by then.
    ContextOwner context;
    if (const int error = libusb_init(&context.context); error != LIBUSB_SUCCESS) {
        context.context = nullptr;
        ReportLibusbUnavailable(error);
        return nullptr;
    }
    DeviceListOwner list;
    if (const auto count = libusb_get_device_list(context.context, &list.devices); count < 0) {
        list.devices = nullptr;
        ReportLibusbUnavailable(static_cast<int>(count));
        return nullptr;
    }
    const std::vector<Candidate> found = MatchingDevices(list.devices, *ids);
    if (index >= found.size()) {
        ReportNoMatchingDevice(*ids, index, found.size());
        return nullptr;
    }
    // Opened through the device list, not by IDs, to learn why an open is refused.
    const Candidate& board = found[index];
    const std::string description = DescribeUsbDevice(board.id, board.bus, board.address);
    libusb_device_handle* handle = nullptr;
    if (const int error = libusb_open(board.device, &handle); error != LIBUSB_SUCCESS) {
        ReportOpenRefused(description, error);
        return nullptr;
    }
    auto device = std::make_unique<EzusbDevice>(context.context, handle, description);
    context.context = nullptr;
    return device;
}
