// The driver's search for boards among the devices libusb lists: which devices count (their USB
// IDs) and in which order, shared by opening a board and by listing them.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "driver/board_selector.h"
#include "driver/failure_report.h"
#include "usb_id/usb_id_list.h"

// One attached device with matching IDs.
struct AttachedBoard {
    libusb_device* device = nullptr;  // valid while the device list is
    UsbId id;
    UsbPortPath path;
    std::uint8_t address = 0;
    std::uint8_t productString = 0;       // iProduct: the index of its product string, 0 for none
    std::uint8_t serialNumberString = 0;  // iSerialNumber, the same way
};

// The driver's IDs: FX2_CONTROL_USB_IDS, else the default. Reports a malformed variable and
// returns nothing.
std::optional<std::vector<UsbId>> UsbIdsToLookFor();

// The devices with one of the IDs, in the order that counts them (by bus number, then port path,
// then device address), and those whose descriptor could not be read, so that nobody is told
// "found 0" when a board was there but unreadable.
struct BoardSearch {
    std::vector<AttachedBoard> found;
    std::vector<UnreadableDevice> unreadable;
};
BoardSearch AttachedBoards(libusb_device* const* devices, const std::vector<UsbId>& ids);

// The board a selector names among them, or null.
const AttachedBoard* SelectBoard(const std::vector<AttachedBoard>& boards,
                                 const BoardSelector& selector);

// libusb's device list, freed with its references when it goes.
struct DeviceListOwner {
    libusb_device** devices = nullptr;
    DeviceListOwner() = default;
    DeviceListOwner(DeviceListOwner&& other) noexcept
        : devices(std::exchange(other.devices, nullptr)) {}
    DeviceListOwner& operator=(DeviceListOwner&&) = delete;
    ~DeviceListOwner() {
        if (devices != nullptr) {
            libusb_free_device_list(devices, 1);
        }
    }
};
