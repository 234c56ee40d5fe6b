#include "emulator/usb/usbfs_node.h"

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The ioctl's number once its size, which CONNINFO_EX leaves to the caller, is taken away.
constexpr unsigned long kSizeField = static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT;

// Writes value into the caller's structure at the ioctl's argument; false if it cannot be had.
template <typename Value>
bool Give(UMockdevIoctlClient* client, const Value& value, std::size_t size = sizeof(Value)) {
    UMockdevIoctlData* data =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, nullptr);
    if (data == nullptr) {
        return false;
    }
    std::memcpy(data->data, &value, std::min(size, sizeof value));
    g_object_unref(data);
    return true;
}

}  // namespace

std::uint32_t UsbfsCapabilities() {
    return USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
           USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER |
           USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_DROP_PRIVILEGES |
           USBDEVFS_CAP_CONNINFO_EX | USBDEVFS_CAP_SUSPEND;
}

std::span<const std::uint8_t> DescriptorsAt(const UsbfsNodeFacts& facts, std::size_t offset,
                                            std::size_t count) {
    const std::span<const std::uint8_t> all(facts.descriptors);
    if (offset >= all.size()) {
        return {};
    }
    return all.subspan(offset, std::min(count, all.size() - offset));
}

bool AnswerAboutTheDevice(UMockdevIoctlClient* client, const UsbfsNodeFacts& facts, long& result,
                          int& error) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    result = 0;
    error = 0;
    if (request == USBDEVFS_GET_CAPABILITIES) {
        error = Give(client, UsbfsCapabilities()) ? 0 : EFAULT;
    } else if (request == USBDEVFS_CONNECTINFO) {
        const usbdevfs_connectinfo connection{facts.address, 0};
        error = Give(client, connection) ? 0 : EFAULT;
    } else if (request == USBDEVFS_GET_SPEED) {
        result = USB_SPEED_HIGH;
    } else if ((request & ~kSizeField) == (USBDEVFS_CONNINFO_EX(0) & ~kSizeField)) {
        // As much of it as the caller has room for.
        usbdevfs_conninfo_ex connection{};
        connection.size = sizeof connection;
        connection.busnum = facts.busNumber;
        connection.devnum = facts.address;
        connection.speed = USB_SPEED_HIGH;
        connection.num_ports = static_cast<std::uint8_t>(facts.ports.size());
        std::copy_n(facts.ports.begin(), std::min(facts.ports.size(), sizeof connection.ports),
                    connection.ports);
        error = Give(client, connection, _IOC_SIZE(request)) ? 0 : EFAULT;
    } else {
        return false;
    }
    return true;
}

void CompleteRead(UMockdevIoctlClient* client, std::span<const std::uint8_t> bytes) {
    UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
    if (!bytes.empty()) {
        // Copied in and marked for the client's side.
        umockdev_ioctl_data_update(buffer, 0, const_cast<std::uint8_t*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
    }
    umockdev_ioctl_client_complete(client, static_cast<long>(bytes.size()), 0);
}
