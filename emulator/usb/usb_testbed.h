// A umockdev testbed holding USB bus 1 with its root hub, on which emulated boards are plugged.
//
// Make it before libusb_init and before other threads start (it sets the environment that the
// umockdev preload library reads), on the thread that keeps it; destroy it after libusb_exit.
// The process must run under the umockdev preload library.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "emulator/usb/root_hub_node.h"
#include "emulator/usb/usb_sysfs.h"

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;

class UsbTestbed {
public:
    // ports: how many the root hub has, so that many boards can sit on it.
    explicit UsbTestbed(unsigned ports = 1);
    // Why no testbed can be made here (umockdev makes its folder in TMPDIR, else /tmp, and
    // aborts the process when it cannot); empty when one can.
    static std::string WhyNoTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // Where the testbed's /dev and /sys live; UMOCKDEV_DIR for other processes.
    std::string RootDir() const;

    // The calls below may come from any thread; they are serialised. A call that umockdev refuses
    // writes umockdev's own reason to standard error, so that a broken testbed is not mistaken
    // for a missing board.
    bool AddDevices(const std::string& description);  // umockdev's record format
    // A USB device with its interfaces as the kernel shows them (usb_sysfs.h), and the strings
    // it names itself with (empty: none), each an attribute file of its own; configuration: its
    // configuration's string (iConfiguration), empty where it has none.
    bool AddUsbDevice(const SysfsUsbDevice& device, const std::string& manufacturer,
                      const std::string& product, const std::string& serialNumber,
                      const std::string& configuration = {});
    // Writes the attribute file NAME of the device as it is: text that comes from a device (its
    // strings) goes in this way, never into a description, whose lines and names it could make.
    void SetAttribute(const std::string& sysPath, const std::string& name,
                      const std::string& value);
    void RemoveDevice(const std::string& sysPath);
    void SendUevent(const std::string& sysPath, const std::string& action);
    bool AttachIoctl(const std::string& devNode, _UMockdevIoctlBase* handler);
    void DetachIoctl(const std::string& devNode);

private:
    // The address of the device on each of the root hub's ports, 0 for none.
    std::vector<unsigned> DevicesOnPorts() const;

    mutable std::mutex mutex_;
    _UMockdevTestbed* testbed_;
    const unsigned ports_;
    std::unique_ptr<RootHubNode> rootHub_;
};
