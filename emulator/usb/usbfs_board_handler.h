// The board's end of the usbfs ioctls that libusb makes on the board's device node: control URBs
// on endpoint 0 are answered by the board's behaviour (the model, the simulated firmware, either
// with scheduled faults). umockdev calls it on a thread of its own, and the board's owner changes
// it from another: every entry point takes the one lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "emulator/model/board_behaviour.h"
#include "emulator/model/board_event.h"
#include "emulator/usb/node_readiness_gate.h"

struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;
struct _UMockdevIoctlData;

class UsbfsBoardHandler {
public:
    using EventObserver = std::function<void(const BoardEvent&)>;

    // afterScheduledUnplug runs once the board has marked itself unplugged because its answer
    // said so, on umockdev's thread, without the lock held: it removes the device.
    UsbfsBoardHandler(std::unique_ptr<BoardBehaviour> board,
                      std::function<void()> afterScheduledUnplug);
    ~UsbfsBoardHandler();
    UsbfsBoardHandler(const UsbfsBoardHandler&) = delete;
    UsbfsBoardHandler& operator=(const UsbfsBoardHandler&) = delete;

    // What umockdev_testbed_attach_ioctl takes.
    _UMockdevIoctlBase* IoctlBase() const { return base_; }

    // Makes the device node at nodePath a FIFO that is ready whenever a URB waits to be reaped;
    // returns false if it stays a plain file (always ready).
    bool InstallGate(const std::string& nodePath, unsigned mode);

    void SetPortAPins(std::uint8_t pins);
    // From now on every ioctl of the clients open so far fails with ENODEV; their URBs in flight
    // complete with -ENODEV. Returns false if it was unplugged already.
    bool Unplug();
    // Clients that open the node from now on reach the board again (install the new node's gate
    // first).
    void Replug();

    BoardPorts Ports() const;
    std::vector<BoardEvent> Events() const;
    // Called for each event after it is recorded, on the thread that caused it, without the
    // lock held.
    void SetObserver(EventObserver observer);

private:
    struct Urb {
        _UMockdevIoctlClient* client;
        _UMockdevIoctlData* data;  // a reference of ours
    };

    static int HandleIoctl(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static void ClientConnected(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static void ClientVanished(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);

    void Handle(_UMockdevIoctlClient* client);
    void SubmitUrb(_UMockdevIoctlClient* client);
    void ReapUrb(_UMockdevIoctlClient* client);
    void DiscardUrb(_UMockdevIoctlClient* client);
    // buffer: the URB's, the setup packet followed by room for the data stage.
    BoardEvent AnswerRequest(std::span<std::uint8_t> buffer, int& status, int& actualLength,
                             bool& unplugAfterwards);
    void CompleteInFlight(int status);
    bool MarkUnplugged();
    void UpdateGate();
    bool ClientGone(_UMockdevIoctlClient* client) const;
    // Tells the observer of the event just recorded, after letting go of the lock.
    void PublishLatest(std::unique_lock<std::mutex>& lock);
    BoardEvent StateEvent(BoardEventKind kind) const;

    mutable std::mutex mutex_;
    _UMockdevIoctlBase* base_;
    std::unique_ptr<BoardBehaviour> board_;
    std::function<void()> afterScheduledUnplug_;
    NodeReadinessGate gate_;
    unsigned requests_ = 0;
    bool unplugged_ = false;
    unsigned plugCount_ = 0;                             // how often it was plugged in
    std::map<_UMockdevIoctlClient*, unsigned> clients_;  // with the plugCount they opened in
    std::vector<Urb> inFlight_;                          // never answered, until discarded
    std::deque<Urb> completed_;                          // waiting to be reaped
    std::vector<BoardEvent> events_;
    EventObserver observer_;
};
