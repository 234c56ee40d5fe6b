#include "emulator/usb/usb_testbed.h"

#include <umockdev.h>

#include <cstdio>

#include "emulator/usb/uevent_sending.h"
#include "emulator/usb/usb_descriptors.h"

namespace {

// One line for each refusal, with umockdev's text; true when there was none.
bool Succeeded(bool done, GError* error, const std::string& what) {
    if (error != nullptr) {
        std::fprintf(stderr, "emulated USB bus: %s: %s\n", what.c_str(), error->message);
        g_error_free(error);
        return false;
    }
    if (!done) {
        std::fprintf(stderr, "emulated USB bus: %s failed\n", what.c_str());
    }
    return done;
}

}  // namespace

UsbTestbed::UsbTestbed() : testbed_(umockdev_testbed_new()) {
    AddDevices(
        "P: /devices/usb1\n"
        "N: bus/usb/001/001\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "E: DRIVER=usb\n"
        "E: BUSNUM=001\n"
        "E: DEVNUM=001\n"
        "E: DEVNAME=/dev/bus/usb/001/001\n"
        "A: busnum=1\\n\n"
        "A: devnum=1\\n\n"
        "A: speed=480\\n\n"
        "A: bConfigurationValue=1\\n\n"
        "H: descriptors=" +
        RootHubDescriptorsHex() + "\n");
}

UsbTestbed::~UsbTestbed() { g_object_unref(testbed_); }

std::string UsbTestbed::RootDir() const {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string text = root;
    g_free(root);
    return text;
}

bool UsbTestbed::AddDevices(const std::string& description) {
    const std::lock_guard lock(mutex_);
    const UeventSending sending;  // adding a device announces it
    GError* error = nullptr;
    const bool added = umockdev_testbed_add_from_string(testbed_, description.c_str(), &error);
    return Succeeded(added, error, "cannot add a device");
}

void UsbTestbed::SetAttribute(const std::string& sysPath, const std::string& name,
                              const std::string& value) {
    const std::lock_guard lock(mutex_);
    umockdev_testbed_set_attribute(testbed_, sysPath.c_str(), name.c_str(), value.c_str());
}

void UsbTestbed::RemoveDevice(const std::string& sysPath) {
    const std::lock_guard lock(mutex_);
    umockdev_testbed_remove_device(testbed_, sysPath.c_str());
}

void UsbTestbed::SendUevent(const std::string& sysPath, const std::string& action) {
    const std::lock_guard lock(mutex_);
    const UeventSending sending;
    umockdev_testbed_uevent(testbed_, sysPath.c_str(), action.c_str());
}

bool UsbTestbed::AttachIoctl(const std::string& devNode, _UMockdevIoctlBase* handler) {
    const std::lock_guard lock(mutex_);
    GError* error = nullptr;
    const bool attached = umockdev_testbed_attach_ioctl(testbed_, devNode.c_str(), handler, &error);
    return Succeeded(attached, error, "cannot serve " + devNode);
}

void UsbTestbed::DetachIoctl(const std::string& devNode) {
    const std::lock_guard lock(mutex_);
    umockdev_testbed_detach_ioctl(testbed_, devNode.c_str(), nullptr);
}
