// A USB device in sysfs as the kernel writes it once it has enumerated and configured the device:
// the device's attributes, each interface of its configuration (in alternate setting 0) as a
// child with its own, the endpoints' ep_XX folders, and the uevent files with what the kernel
// sends in its uevents (PRODUCT, TYPE, INTERFACE). All of it comes from the descriptors, so a
// device that re-enumerates with others shows them. The strings (manufacturer, product, serial)
// are the device's to choose and go in as attribute files of their own, never here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SysfsUsbDevice {
    std::string devPath;  // under /sys, such as "/devices/usb1/1-1"
    unsigned busNumber = 1;
    unsigned address = 0;      // devnum
    std::string portPath;      // the device's devpath on its bus: "1", "1.4"; "0" for a root hub
    unsigned speedMbps = 480;  // as the attribute speed shows it
    // The device descriptor followed by its configuration descriptor, as the device sent them.
    std::vector<std::uint8_t> descriptors;
    bool rootHub = false;
    unsigned ports = 0;  // a hub's ports (maxchild)
    // The kernel driver bound to each interface; empty: none.
    std::string interfaceDriver;
};

// The device and its interfaces as a umockdev record (the format of
// umockdev_testbed_add_from_string), with the device node bus/usb/BBB/DDD. Empty when the
// descriptors are too short to be a device's.
std::string SysfsRecord(const SysfsUsbDevice& device);

// What the kernel writes in uevent files, in its order; umockdev writes SUBSYSTEM there too,
// which the kernel adds to the message only. Keyed by the device path under /sys, as above.
struct SysfsUeventFile {
    std::string devPath;
    std::string text;
};
std::vector<SysfsUeventFile> SysfsUeventFiles(const SysfsUsbDevice& device);

// Whether the device's configuration has an interface of this number.
bool HasInterface(const std::vector<std::uint8_t>& descriptors, unsigned number);
