// The testbed root hub's device node, /dev/bus/usb/001/001, as usbfs serves a root hub's: read()
// of its descriptors, the ioctls that ask about it, its interface held by the kernel's hub
// driver (which answers the port query that libusb 0.1 makes of every hub), and the standard
// requests a host reads a device with, as synchronous control transfers. Control transfers in
// URBs are left unanswered (ENOTTY): no program here sends them to a root hub. Asked to let go
// of its hub driver, which would take every device below off the bus, it refuses (EPERM).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/usb/usbfs_node.h"

struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;

class RootHubNode {
public:
    // strings: the texts of string descriptors 1 and up. devicesOnPorts: the address of the
    // device on each port, 0 for none, as the hub sees them at the time of asking.
    RootHubNode(UsbfsNodeFacts facts, std::vector<std::string> strings,
                std::function<std::vector<unsigned>()> devicesOnPorts);
    ~RootHubNode();
    RootHubNode(const RootHubNode&) = delete;
    RootHubNode& operator=(const RootHubNode&) = delete;

    _UMockdevIoctlBase* IoctlBase() const { return base_; }

private:
    static int HandleIoctl(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static int HandleRead(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static int HandleWrite(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static void ClientVanished(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);

    int Handle(_UMockdevIoctlClient* client, long& result);
    int HubIoctl(_UMockdevIoctlClient* client);
    int ControlTransfer(_UMockdevIoctlClient* client, long& result);

    _UMockdevIoctlBase* base_;
    const UsbfsNodeFacts facts_;
    const std::vector<std::string> strings_;
    const std::function<std::vector<unsigned>()> devicesOnPorts_;
    std::mutex mutex_;
    std::map<_UMockdevIoctlClient*, std::size_t> readAt_;  // where each file's next read starts
};
