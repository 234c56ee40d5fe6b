// An emulated board for one test, reached through the program's real path (device calls, USB
// driver, libusb) at the USB device-file level. Make it before the test opens anything and close
// what the test opened before it goes; the test binary must be linked with
// fx2_link_umockdev_preload().
#pragma once

#include <sys/prctl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emulator/usb/emulated_board.h"
#include "emulator/usb/usb_testbed.h"
#include "tests/support/wire_requests.h"

class EmulatedBoardForTest {
public:
    struct NoBoard {};

    explicit EmulatedBoardForTest(EmulatedBoardOptions options = {}) {
        UseFineTimerSlack();
        board_ = std::make_unique<EmulatedBoard>(testbed_, options);
    }
    // Only the bus and its root hub: nothing for the driver to find.
    explicit EmulatedBoardForTest(NoBoard) { UseFineTimerSlack(); }

    EmulatedBoard& Board() { return *board_; }
    UsbTestbed& Testbed() { return testbed_; }

    // Plugs one more board into the same bus, in a socket of its own (options.hubPort, which no
    // other board here may use); it is unplugged when this goes.
    EmulatedBoard& PlugAnother(const EmulatedBoardOptions& options) {
        return *others_.emplace_back(std::make_unique<EmulatedBoard>(testbed_, options));
    }

    // The setup packets the board received, in order.
    std::vector<SetupPacket> Requests() const { return board_->Requests(); }
    // The requests from the first-th on (from 0), each with the data it carried to the board.
    std::vector<WireRequest> Wire(std::size_t first = 0) const {
        const std::vector<WireRequest> wire = WireOf(board_->Events());
        return {wire.begin() + static_cast<long>(std::min(first, wire.size())), wire.end()};
    }
    // One line for each event, as a failure message shows them.
    std::string Log() const {
        std::string text;
        for (const std::string& line : board_->LogLines()) {
            text += line + "\n";
        }
        return text;
    }

private:
    // Each emulated ioctl ends in a short sleep; with the default slack of 50 us it costs more
    // than the transfer itself.
    static void UseFineTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

    UsbTestbed testbed_;
    std::unique_ptr<EmulatedBoard> board_;
    std::vector<std::unique_ptr<EmulatedBoard>> others_;
};
