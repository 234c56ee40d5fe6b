#include "emulator/usb/usb_testbed.h"

#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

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

namespace {

constexpr const char* kRootHubPath = "/devices/usb1";
constexpr const char* kRootHubNode = "/dev/bus/usb/001/001";

}  // namespace

UsbTestbed::UsbTestbed(unsigned ports) : testbed_(umockdev_testbed_new()), ports_(ports) {
    const BoardDescriptors hub = RootHubDescriptors();
    SysfsUsbDevice root;
    root.devPath = kRootHubPath;
    root.address = 1;
    root.portPath = "0";
    root.rootHub = true;
    root.ports = ports;
    root.interfaceDriver = "hub";
    root.descriptors = hub.device;
    root.descriptors.insert(root.descriptors.end(), hub.configuration.begin(),
                            hub.configuration.end());
    // Its strings as the kernel numbers a root hub's.
    rootHub_ = std::make_unique<RootHubNode>(
        UsbfsNodeFacts{root.descriptors, root.busNumber, root.address, {}},
        std::vector<std::string>{hub.serialNumber, hub.product, hub.manufacturer},
        [this] { return DevicesOnPorts(); });
    AttachIoctl(kRootHubNode, rootHub_->IoctlBase());
    AddUsbDevice(root, hub.manufacturer, hub.product, hub.serialNumber);
    // The drivers the devices' driver links name, so that the links resolve as the kernel's do.
    std::error_code ignored;
    for (const char* driver : {"usb", "hub"}) {
        std::filesystem::create_directories(RootDir() + "/sys/bus/usb/drivers/" + driver, ignored);
    }
}

std::string UsbTestbed::WhyNoTestbed() {
    GError* error = nullptr;
    gchar* folder = g_dir_make_tmp("umockdev.XXXXXX", &error);
    if (folder == nullptr) {
        std::string why = error != nullptr ? error->message : "no folder for it";
        g_clear_error(&error);
        return why;
    }
    rmdir(folder);
    g_free(folder);
    return {};
}

UsbTestbed::~UsbTestbed() {
    DetachIoctl(kRootHubNode);
    g_object_unref(testbed_);
}

std::vector<unsigned> UsbTestbed::DevicesOnPorts() const {
    std::vector<unsigned> devices;
    const std::string hub = RootDir() + "/sys" + kRootHubPath + "/1-";
    for (unsigned port = 1; port <= ports_; ++port) {
        unsigned address = 0;
        std::ifstream(hub + std::to_string(port) + "/devnum") >> address;
        devices.push_back(address);
    }
    return devices;
}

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

bool UsbTestbed::AddUsbDevice(const SysfsUsbDevice& device, const std::string& manufacturer,
                              const std::string& product, const std::string& serialNumber,
                              const std::string& configuration) {
    const std::string record = SysfsRecord(device);
    if (record.empty() || !AddDevices(record)) {
        return false;
    }
    const std::string sysPath = "/sys" + device.devPath;
    // As the kernel reads them at enumeration and shows them: UTF-8, a newline after.
    for (const auto& [name, text] :
         {std::pair{"manufacturer", &manufacturer}, std::pair{"product", &product},
          std::pair{"serial", &serialNumber}, std::pair{"configuration", &configuration}}) {
        if (!text->empty()) {
            SetAttribute(sysPath, name, *text + "\n");
        }
    }
    // umockdev needs SUBSYSTEM among a device's properties and writes it into the uevent file,
    // where the kernel has it not (it adds it to the message it sends).
    for (const SysfsUeventFile& file : SysfsUeventFiles(device)) {
        SetAttribute("/sys" + file.devPath, "uevent", file.text);
    }
    return true;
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
