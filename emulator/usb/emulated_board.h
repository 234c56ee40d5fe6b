// One board plugged into a USB testbed: a device with its own USB IDs and descriptors whose
// device node answers libusb's usbfs ioctls as the board would. Programs reach it through their
// unchanged libusb path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/model/board_event.h"
#include "emulator/model/board_faults.h"
#include "emulator/usb/usb_testbed.h"
#include "emulator/usb/usbfs_board_handler.h"

struct EmulatedBoardOptions {
    std::uint16_t vendorId = 0x04b4;
    std::uint16_t productId = 0x8613;
    std::uint8_t portAPins = 0;
    BoardFaults faults;
    bool denyAccess = false;  // the node's mode lets nobody open it (root only with capabilities)
    unsigned hubPort = 1;     // 1 to 126; the device address is hubPort + 1
    // What answers the requests, given portAPins; empty: the board model.
    std::function<std::unique_ptr<BoardBehaviour>(std::uint8_t portAPins)> makeBehaviour;
};

class EmulatedBoard {
public:
    // Plugs the board in. The testbed must outlive it.
    explicit EmulatedBoard(UsbTestbed& testbed, EmulatedBoardOptions options = {});
    ~EmulatedBoard();
    EmulatedBoard(const EmulatedBoard&) = delete;
    EmulatedBoard& operator=(const EmulatedBoard&) = delete;

    // "/dev/bus/usb/001/002" for hubPort 1.
    const std::string& DevNode() const { return devNode_; }

    // Callable from any thread while programs use the board.
    void SetPortAPins(std::uint8_t pins);
    // Like pulling the cable: requests in flight fail, the device disappears (with a "remove"
    // uevent) and handles already open stay dead even after a re-plug.
    void Unplug();
    // Plugs it in again, at the same address, with the state it had.
    void Replug();
    bool Plugged() const;

    BoardPorts Ports() const { return handler_.Ports(); }
    std::vector<BoardEvent> Events() const { return handler_.Events(); }
    // The setup packets of every request received, in order.
    std::vector<SetupPacket> Requests() const;
    // Every event as a line of FormatBoardEvent.
    std::vector<std::string> LogLines() const;
    // Called for every event from the thread that caused it (umockdev's for requests).
    void SetObserver(UsbfsBoardHandler::EventObserver observer) {
        handler_.SetObserver(std::move(observer));
    }

private:
    void AddDevice();
    void RemoveDevice();

    UsbTestbed& testbed_;
    const EmulatedBoardOptions options_;
    const std::string sysPath_;
    const std::string devNode_;
    UsbfsBoardHandler handler_;
    mutable std::mutex plugMutex_;
    bool plugged_ = false;
};
