#include "driver/board_search.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "driver/failure_report.h"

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

BoardSearch AttachedBoards(libusb_device* const* devices, const std::vector<UsbId>& ids) {
    BoardSearch search;
    std::vector<AttachedBoard>& found = search.found;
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
        AttachedBoard board{*devices,
                            id,
                            {libusb_get_bus_number(*devices), {}},
                            libusb_get_device_address(*devices),
                            descriptor.iProduct,
                            descriptor.iSerialNumber};
        std::uint8_t ports[8] = {};
        const int depth = libusb_get_port_numbers(*devices, ports, sizeof ports);
        if (depth > 0) {
            board.path.ports.assign(ports, ports + depth);
        }
        found.push_back(std::move(board));
    }
    const auto orderKey = [](const AttachedBoard& board) {
        return std::tie(board.path.bus, board.path.ports, board.address);
    };
    std::sort(found.begin(), found.end(), [&](const AttachedBoard& a, const AttachedBoard& b) {
        return orderKey(a) < orderKey(b);
    });
    return search;
}

const AttachedBoard* SelectBoard(const std::vector<AttachedBoard>& boards,
                                 const BoardSelector& selector) {
    if (const auto* index = std::get_if<unsigned>(&selector.choice)) {
        return *index < boards.size() ? &boards[*index] : nullptr;
    }
    const auto& path = std::get<UsbPortPath>(selector.choice);
    const auto found = std::find_if(boards.begin(), boards.end(),
                                    [&](const AttachedBoard& board) { return board.path == path; });
    return found == boards.end() ? nullptr : &*found;
}
