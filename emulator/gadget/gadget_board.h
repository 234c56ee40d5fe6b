// One board on the system's own USB stack: gadgetfs (or FunctionFS, functionfs_gadget.h) puts it
// on a USB device controller (the kernel's dummy_hcd, or a real one), the kernel's host side
// enumerates it like any device, and every program reaches it through the kernel's usbfs, udev
// and drivers. The same BoardBehaviour objects answer as behind the umockdev testbed (the model,
// the simulated chip, the blank chip, any of them with scheduled faults).
//
// gadgetfs answers the descriptors and SET_ADDRESS itself, from what the board wrote when it
// plugged in; every other request arrives here as a SETUP event on the controller's file and
// is answered on the board's own thread, one after another. Unplugging closes that file (the
// controller pulls the device off the bus); plugging in opens it anew, with new descriptors
// after a re-enumeration. Through FunctionFS the composite layer answers all the standard
// requests (the strings among them), and every other arrives as a SETUP event on the
// function's ep0 file the same way.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "emulator/gadget/endpoint0_step.h"
#include "emulator/gadget/functionfs_gadget.h"
#include "emulator/gadget/host_transfers.h"
#include "emulator/model/board_event.h"
#include "emulator/model/board_faults.h"
#include "emulator/model/board_lifecycle.h"
#include "emulator/model/pluggable_board.h"

class GadgetBoard : public PluggableBoard {
public:
    using EventObserver = BoardLifecycle::EventObserver;
    // The board as it is at power-up, with the outside world's value on port A's pins; made
    // again at each re-plug.
    using PowerUp = BoardLifecycle::PowerUp;

    struct Settings {
        std::string controllerFile;  // gadgetfs's file of the controller, such as ".../dummy_udc"
        // Through FunctionFS instead, when set (made already, outliving the board).
        FunctionfsGadget* functionfs = nullptr;
        PowerUp powerUp;  // what answers, its strings included
        // What it shows at power-up, unless the board has descriptors of its own then
        // (BoardBehaviour::Descriptors: a blank chip's core, a board named by its EEPROM).
        BoardDescriptors descriptors;
        std::uint8_t portAPins = 0;
        BoardFaults faults;
        // Where the controller lists the host's transfers in flight (host_transfers.h).
        std::string hostTransfers = kDummyHcdTransfers;
        // Called for every event, in order, on the board's thread: keep it short and do not call
        // the board back.
        EventObserver observer;
        // Called on the board's thread each time the host has configured the board (set its
        // configuration: enumeration is over, and the host's drivers and udev have it).
        std::function<void()> configured;
    };

    explicit GadgetBoard(Settings settings);
    // Takes the board off the bus and ends its thread.
    ~GadgetBoard() override;
    GadgetBoard(const GadgetBoard&) = delete;
    GadgetBoard& operator=(const GadgetBoard&) = delete;

    // Plugs the board in and starts answering; empty, or why the controller would not take it.
    std::string Start();

    // Callable from any thread; carried out on the board's thread, in order with the requests.
    void SetPortAPins(std::uint8_t pins) override;
    // Like pulling the cable: the controller takes the device off the bus.
    void Unplug() override;
    // Plugged in again, freshly powered, as it was at power-up (descriptors included).
    void Replug() override;
    // As of the last job the board's thread carried out.
    bool Plugged() const override { return lifecycle_.Plugged(); }

private:
    void Run();
    void Post(std::function<void()> job);
    void RunJobs();

    // Opens the controller's file and writes the descriptors: the device appears on the bus.
    std::string Connect(const BoardDescriptors& descriptors);
    void Disconnect();
    void ReadEvents();
    void ReadFunctionfsEvents();
    void Serve(const SetupPacket& setup);
    std::vector<std::uint8_t> ReadDataStage(std::uint16_t length);
    // Returns false when the host had given the request up and sent another meanwhile.
    bool Carry(const SetupPacket& setup, const Endpoint0Step& step);
    void LetGoOfHeldRequest();
    void RefuseUnreadRequest();
    void Reenumerate(unsigned plug);

    const Settings settings_;
    // The plugs, the board (worked on the board's thread only), its state, the events.
    BoardLifecycle lifecycle_;
    int endpoint0_ = -1;    // the controller's file while plugged in
    bool holding_ = false;  // a request left unanswered, until the host gives it up
    SetupPacket held_{};

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    int wake_ = -1;  // an eventfd that wakes the board's thread for jobs
    std::thread thread_;
};
