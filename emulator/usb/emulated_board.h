// One board plugged into a USB testbed: a device with its own USB IDs and descriptors whose
// device node answers libusb's usbfs ioctls as the board would. Programs reach it through their
// unchanged libusb path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/model/board_event.h"
#include "emulator/model/board_faults.h"
#include "emulator/model/board_strings.h"
#include "emulator/model/pluggable_board.h"
#include "emulator/usb/usb_testbed.h"
#include "emulator/usb/usbfs_board_handler.h"

struct EmulatedBoardOptions {
    std::uint16_t vendorId = 0x04b4;
    std::uint16_t productId = 0x8613;
    std::uint8_t portAPins = 0;
    BoardFaults faults;
    bool denyAccess = false;  // the node's mode lets nobody open it (root only with capabilities)
    unsigned hubPort = 1;     // 1 to 126; the device address is hubPort + 1
    // The product string it names itself with, beside the manufacturer "fx2-control", as the
    // firmware does (board_strings.h); empty: no strings at all, as a blank chip.
    std::string product{kFirmwareProduct};
    // A serial number string beside it, which our firmware does not have; empty: none.
    std::string serialNumber;
    // What answers the requests, as it is at power-up with portAPins on port A's pins; made
    // again at each re-plug. Empty: the board model.
    std::function<std::unique_ptr<BoardBehaviour>(std::uint8_t portAPins)> makeBehaviour;
    // How many of the latest events Events() keeps; 0 where nothing reads them.
    std::size_t keptEvents = 10'000;
};

class EmulatedBoard : public PluggableBoard {
public:
    // Plugs the board in. The testbed must outlive it.
    explicit EmulatedBoard(UsbTestbed& testbed, EmulatedBoardOptions options = {});
    ~EmulatedBoard() override;
    EmulatedBoard(const EmulatedBoard&) = delete;
    EmulatedBoard& operator=(const EmulatedBoard&) = delete;

    // "/dev/bus/usb/001/002" for hubPort 1.
    const std::string& DevNode() const { return devNode_; }
    // The bus and port path as libusb gives it, "1-1" for hubPort 1.
    std::string PortPath() const;

    // Callable from any thread while programs use the board.
    void SetPortAPins(std::uint8_t pins) override;
    // Like pulling the cable: requests in flight fail, the device disappears (with a "remove"
    // uevent) and handles already open stay dead even after a re-plug.
    void Unplug() override;
    // Plugs it in again, at the same address, freshly powered: latches and mode word as at
    // power-up, port A's pins as the outside world set them.
    void Replug() override;
    bool Plugged() const override;

    BoardPorts Ports() const { return handler_.Ports(); }
    std::vector<BoardEvent> Events() const { return handler_.Events(); }
    // The setup packets of every request received, in order.
    std::vector<SetupPacket> Requests() const;
    // Every event as a line of FormatBoardEvent.
    std::vector<std::string> LogLines() const;
    // Called for every event, in order, from the thread that caused it (the board's own for
    // requests), with the board's lock held: keep it short and do not call the board back.
    void SetObserver(UsbfsBoardHandler::EventObserver observer) {
        handler_.SetObserver(std::move(observer));
    }

private:
    // With the descriptors given (the board re-enumerated), or those the board has of its own,
    // or else the usual ones.
    void AddDevice(const BoardDescriptors* descriptors = nullptr);
    void RemoveDevice();  // with plugMutex_ held
    void LeaveBus(unsigned plug);
    void ShowAnew(const BoardDescriptors& descriptors);

    UsbTestbed& testbed_;
    const EmulatedBoardOptions options_;
    // The descriptors the board behind it shows of its own at power-up (BoardBehaviour::
    // Descriptors), set by the handler's board thread at each re-plug.
    std::mutex ownDescriptorsMutex_;
    std::optional<BoardDescriptors> ownDescriptors_;
    const std::string sysPath_;
    const std::string devNode_;
    UsbfsBoardHandler handler_;
    // Held while the device is added to or removed from the testbed; taken before the handler's.
    mutable std::mutex plugMutex_;
    bool present_ = false;                     // the device is in the testbed
    std::vector<std::string> interfacePaths_;  // its interfaces' sysfs folders, as last shown
};
