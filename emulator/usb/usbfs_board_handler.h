// The board's end of the usbfs ioctls that libusb makes on the board's device node: control URBs
// on endpoint 0 are answered by the board's behaviour (the model, the simulated firmware, either
// with scheduled faults).
//
// umockdev calls it on a thread of its own and never waits for a board that may take its time
// (a simulated chip): a submitted URB is accepted at once and handed to the board's own thread
// (BoardWorker), which completes it when the board has answered. A board that answers late or
// never is then what it is on a real bus, a transfer that the host's timeout ends, and never an
// ioctl that hangs the client. A board that answers from memory (BoardBehaviour::AnswersAtOnce,
// the model) answers on the thread that asks, before the submit returns: the same outcome
// without a second thread in every request's path. The board's owner changes it from a third
// thread; the URBs, the events and the state shown take one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/model/board_behaviour.h"
#include "emulator/model/board_event.h"
#include "emulator/model/board_faults.h"
#include "emulator/model/board_lifecycle.h"
#include "emulator/usb/board_worker.h"
#include "emulator/usb/node_readiness_gate.h"
#include "emulator/usb/usbfs_node.h"

struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;
struct _UMockdevIoctlData;

class UsbfsBoardHandler {
public:
    using EventObserver = BoardLifecycle::EventObserver;
    // The board as it is at power-up, with the outside world's value on port A's pins.
    using PowerUp = BoardLifecycle::PowerUp;

    struct Settings {
        PowerUp powerUp;
        std::uint8_t portAPins = 0;
        BoardFaults faults;
        std::size_t keptEvents = 0;  // how many of the latest events Events() returns
        // Removes the device from the bus when the board leaves it by itself (its answer said
        // so, or it stopped working), before the host can see that answer: on the board's
        // thread, without the lock held, with the plug number (PlugCount) it leaves.
        std::function<void(unsigned plug)> leaveBus;
        // Shows the board anew, as a device with these descriptors, after it re-enumerated
        // (BoardAnswer::reenumerates): from an OnBoard job, without the lock held.
        std::function<void(const BoardDescriptors& descriptors)> reenumerate;
    };

    explicit UsbfsBoardHandler(Settings settings);
    ~UsbfsBoardHandler();
    UsbfsBoardHandler(const UsbfsBoardHandler&) = delete;
    UsbfsBoardHandler& operator=(const UsbfsBoardHandler&) = delete;

    // What umockdev_testbed_attach_ioctl takes.
    _UMockdevIoctlBase* IoctlBase() const { return base_; }

    // Makes the device node at nodePath a FIFO that is ready whenever a URB waits to be reaped;
    // returns false if it stays a plain file (always ready).
    bool InstallGate(const std::string& nodePath, unsigned mode);

    // What the node says of the device now on the bus: the descriptors read() returns and where
    // it sits. Set it whenever the device appears, before its node does.
    void Show(UsbfsNodeFacts facts);

    void SetPortAPins(std::uint8_t pins);
    // From now on every ioctl of the clients open so far fails with ENODEV; their URBs in flight
    // complete with -ENODEV. Returns false if it was unplugged already.
    bool Unplug();
    // Clients that open the node from now on reach a freshly powered board (made by the board's
    // thread, waited for, before it takes any of their requests). Call it before the node
    // appears again, and AnnounceReplug once it has; not from the board's thread, nor holding a
    // lock a job of that thread takes.
    void Replug();
    void AnnounceReplug();
    bool Unplugged() const;
    // How often it was plugged in after the first time.
    unsigned PlugCount() const;

    BoardPorts Ports() const;
    std::vector<BoardEvent> Events() const;
    // Called for each event as it is recorded, in order, on the thread that caused it (the
    // board's own for requests), with the lock held: keep it short and do not call back.
    void SetObserver(EventObserver observer);

private:
    struct Urb {
        _UMockdevIoctlClient* client;
        _UMockdevIoctlData* data;  // a reference of ours
        std::uint64_t id;
    };

    // What usbfs keeps for each open file.
    struct Client {
        unsigned plug = 0;       // the PlugCount it opened in
        std::size_t readAt = 0;  // where its next read() starts
        bool privilegesDropped = false;
        std::uint32_t allowedInterfaces = ~std::uint32_t{0};  // once dropped
    };

    static int HandleIoctl(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static int HandleRead(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static int HandleWrite(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static void ClientConnected(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);
    static void ClientVanished(_UMockdevIoctlBase*, _UMockdevIoctlClient* client, void* self);

    // Each returns the errno the ioctl fails with, or 0 and its result; the caller completes
    // the ioctl.
    int Handle(_UMockdevIoctlClient* client, long& result);
    // With the lock held; answer: what the board has to do then, without the lock.
    int Dispatch(_UMockdevIoctlClient* client, long& result, std::function<void()>& answer);
    // The interfaces a file claims, as usbfs keeps them; with the lock held.
    int Claim(_UMockdevIoctlClient* client, unsigned interface);
    int Release(_UMockdevIoctlClient* client, unsigned interface);
    int InterfaceIoctl(_UMockdevIoctlClient* client);
    int SubmitUrb(_UMockdevIoctlClient* client, std::function<void()>& answer);
    int ReapUrb(_UMockdevIoctlClient* client);
    int DiscardUrb(_UMockdevIoctlClient* client);
    // A synchronous control transfer (USBDEVFS_CONTROL, as fxload makes them): the ioctl waits
    // for the board's answer, within the transfer's timeout. Call it without the lock held.
    // Returns the errno, or 0 with the bytes of the data stage in transferred.
    int ControlTransfer(_UMockdevIoctlClient* client, int& transferred);

    // Runs job on the board's thread, or here and now for a board that answers at once. Call it
    // without a lock held; a job takes boardMutex_ and mutex_ in turn, never one inside the
    // other.
    void OnBoard(std::function<void()> job);
    // Jobs for OnBoard. Answer: the answer to a request, delivered to the URB it came in (if
    // any) and recorded; data: a control write's data stage. Reenumerate: after an answer that
    // re-enumerates, the board's new descriptors, then the device anew.
    BoardAnswer Answer(std::optional<std::uint64_t> urbId, const SetupPacket& setup,
                       const std::vector<std::uint8_t>& data, unsigned plug);
    void Reenumerate(unsigned plug);

    // Writes the answer into the URB; reply: what goes on the wire, cut to the URB's room.
    void Deliver(const Urb& urb, const SetupPacket& setup, const BoardAnswer& answer,
                 std::vector<std::uint8_t>& reply);
    void CompleteInFlight(int status);
    void UpdateGate();
    bool ClientGone(_UMockdevIoctlClient* client) const;

    // Taken before the lifecycle's own locks, never while its board works.
    mutable std::mutex mutex_;
    _UMockdevIoctlBase* base_;
    const std::function<void(unsigned)> leaveBus_;
    const std::function<void(const BoardDescriptors&)> reenumerate_;
    // The plugs, the board (worked by OnBoard's jobs only), its state as last seen, the events.
    BoardLifecycle lifecycle_;
    NodeReadinessGate gate_;
    std::uint64_t urbIds_ = 0;
    std::map<_UMockdevIoctlClient*, Client> clients_;
    UsbfsNodeFacts shown_;                               // of the device now on the bus
    std::map<unsigned, _UMockdevIoctlClient*> claimed_;  // interface: the file that has it
    std::vector<Urb> inFlight_;          // submitted, not answered yet (or never), until discarded
    std::deque<Urb> completed_;          // waiting to be reaped
    std::optional<BoardWorker> worker_;  // for a board that may take its time
};
