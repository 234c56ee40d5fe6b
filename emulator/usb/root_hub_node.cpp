#include "emulator/usb/root_hub_node.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include "emulator/model/board_strings.h"
#include "emulator/usb/usb_sysfs.h"

namespace {

constexpr std::uint8_t kStandardDeviceToHost = 0x80;
constexpr std::uint8_t kGetStatus = 0;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kDeviceDescriptor = 1;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kStringDescriptor = 3;
constexpr std::size_t kDeviceDescriptorLength = 18;
constexpr const char* kHubDriver = "hub";
// Root hubs are self-powered.
constexpr std::uint8_t kSelfPowered = 1;

}  // namespace

RootHubNode::RootHubNode(UsbfsNodeFacts facts, std::vector<std::string> strings,
                         std::function<std::vector<unsigned>()> devicesOnPorts)
    : base_(umockdev_ioctl_base_new()),
      facts_(std::move(facts)),
      strings_(std::move(strings)),
      devicesOnPorts_(std::move(devicesOnPorts)) {
    g_signal_connect(base_, "handle-ioctl", reinterpret_cast<GCallback>(&HandleIoctl), this);
    g_signal_connect(base_, "handle-read", reinterpret_cast<GCallback>(&HandleRead), this);
    g_signal_connect(base_, "handle-write", reinterpret_cast<GCallback>(&HandleWrite), this);
    g_signal_connect(base_, "client-vanished", reinterpret_cast<GCallback>(&ClientVanished), this);
}

RootHubNode::~RootHubNode() {
    g_signal_handlers_disconnect_by_data(base_, this);
    g_object_unref(base_);
}

int RootHubNode::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    long result = 0;
    int error = ENOMEM;
    try {
        error = static_cast<RootHubNode*>(self)->Handle(client, result);
    } catch (...) {
        // No exception may reach umockdev's C code.
    }
    umockdev_ioctl_client_complete(client, error == 0 ? result : -1, error);
    return TRUE;
}

int RootHubNode::HandleRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* hub = static_cast<RootHubNode*>(self);
    const std::lock_guard lock(hub->mutex_);
    std::size_t& at = hub->readAt_[client];
    const auto bytes = DescriptorsAt(
        hub->facts_, at, static_cast<std::size_t>(umockdev_ioctl_client_get_arg(client)->data_len));
    at += bytes.size();
    CompleteRead(client, bytes);
    return TRUE;
}

int RootHubNode::HandleWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void*) {
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return TRUE;
}

void RootHubNode::ClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* hub = static_cast<RootHubNode*>(self);
    const std::lock_guard lock(hub->mutex_);
    hub->readAt_.erase(client);
}

int RootHubNode::Handle(UMockdevIoctlClient* client, long& result) {
    if (int error = 0; AnswerAboutTheDevice(client, facts_, result, error)) {
        return error;
    }
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    if (request == USBDEVFS_GETDRIVER) {
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(argument, 0, sizeof(usbdevfs_getdriver), nullptr);
        if (data == nullptr) {
            return EFAULT;
        }
        auto* driver = reinterpret_cast<usbdevfs_getdriver*>(data->data);
        const bool hasInterface = HasInterface(facts_.descriptors, driver->interface);
        if (hasInterface) {
            std::strncpy(driver->driver, kHubDriver, sizeof driver->driver);
        }
        g_object_unref(data);
        return hasInterface ? 0 : ENODATA;
    }
    if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE) {
        unsigned interface = 0;
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(argument, 0, sizeof interface, nullptr);
        if (data == nullptr) {
            return EFAULT;
        }
        std::memcpy(&interface, data->data, sizeof interface);
        g_object_unref(data);
        if (request == USBDEVFS_RELEASEINTERFACE) {
            return EINVAL;  // no file here ever has it
        }
        // The hub driver holds the one there is.
        return HasInterface(facts_.descriptors, interface) ? EBUSY : ENOENT;
    }
    if (request == USBDEVFS_IOCTL) {
        return HubIoctl(client);
    }
    if (request == USBDEVFS_CONTROL) {
        return ControlTransfer(client, result);
    }
    return ENOTTY;
}

// What a program asks of the hub driver through usbfs: the port query, as libusb 0.1 makes it
// of every hub to learn what hangs below it.
int RootHubNode::HubIoctl(UMockdevIoctlClient* client) {
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* forDriver =
        umockdev_ioctl_data_resolve(argument, 0, sizeof(usbdevfs_ioctl), nullptr);
    if (forDriver == nullptr) {
        return EFAULT;
    }
    const auto* call = reinterpret_cast<const usbdevfs_ioctl*>(forDriver->data);
    int error = 0;
    if (call->ifno < 0 || !HasInterface(facts_.descriptors, static_cast<unsigned>(call->ifno))) {
        error = EINVAL;
    } else if (static_cast<unsigned long>(call->ioctl_code) == USBDEVFS_DISCONNECT ||
               static_cast<unsigned long>(call->ioctl_code) == USBDEVFS_CONNECT) {
        // The kernel would unbind its hub driver, and every device below would go with it:
        // the testbed's hub stays bound.
        error = EPERM;
    } else if (static_cast<unsigned long>(call->ioctl_code) != USBDEVFS_HUB_PORTINFO) {
        error = ENOSYS;  // the hub driver's answer to what it does not know
    } else if (UMockdevIoctlData* data =
                   umockdev_ioctl_data_resolve(forDriver, offsetof(usbdevfs_ioctl, data),
                                               sizeof(usbdevfs_hub_portinfo), nullptr);
               data == nullptr) {
        error = EFAULT;
    } else {
        usbdevfs_hub_portinfo ports{};
        const std::vector<unsigned> devices = devicesOnPorts_();
        ports.nports = static_cast<char>(std::min(devices.size(), sizeof ports.port));
        for (std::size_t port = 0; port < static_cast<std::size_t>(ports.nports); ++port) {
            ports.port[port] = static_cast<char>(devices[port]);
        }
        std::memcpy(data->data, &ports, sizeof ports);
        g_object_unref(data);
    }
    g_object_unref(forDriver);
    return error;
}

// The standard requests a host reads a device with; the rest stall.
int RootHubNode::ControlTransfer(UMockdevIoctlClient* client, long& result) {
    UMockdevIoctlData* control = umockdev_ioctl_data_resolve(
        umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ctrltransfer), nullptr);
    if (control == nullptr) {
        return EFAULT;
    }
    const auto* transfer = reinterpret_cast<const usbdevfs_ctrltransfer*>(control->data);
    std::optional<std::vector<std::uint8_t>> reply;
    const std::vector<std::uint8_t>& all = facts_.descriptors;
    if (transfer->bRequestType == kStandardDeviceToHost && transfer->bRequest == kGetStatus) {
        reply = std::vector<std::uint8_t>{kSelfPowered, 0};
    } else if (transfer->bRequestType == kStandardDeviceToHost &&
               transfer->bRequest == kGetDescriptor && all.size() > kDeviceDescriptorLength) {
        const unsigned type = transfer->wValue >> 8;
        const unsigned index = transfer->wValue & 0xFF;
        if (type == kDeviceDescriptor) {
            reply.emplace(all.begin(), all.begin() + kDeviceDescriptorLength);
        } else if (type == kConfigurationDescriptor && index == 0) {
            reply.emplace(all.begin() + kDeviceDescriptorLength, all.end());
        } else if (type == kStringDescriptor && index == 0) {
            reply = std::vector<std::uint8_t>{4, kStringDescriptor, 0x09, 0x04};  // US English
        } else if (type == kStringDescriptor && index <= strings_.size()) {
            reply = StringDescriptor(strings_[index - 1]);
        }
    }
    int error = EPIPE;
    if (reply) {
        const std::size_t count = std::min<std::size_t>(reply->size(), transfer->wLength);
        UMockdevIoctlData* stage = umockdev_ioctl_data_resolve(
            control, offsetof(usbdevfs_ctrltransfer, data), transfer->wLength, nullptr);
        if (stage == nullptr) {
            error = count == 0 ? 0 : EFAULT;
        } else {
            std::memcpy(stage->data, reply->data(), count);
            g_object_unref(stage);
            error = 0;
        }
        result = static_cast<long>(count);
    }
    g_object_unref(control);
    return error;
}
