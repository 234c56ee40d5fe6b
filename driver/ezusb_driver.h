// The USB driver behind the device names "Ezusb-N", on the core (core/board.h).
//
// It stands in for the board's own kernel driver and keeps to that driver's interface: it knows
// the vendor-request control by its code and 10-byte record, not the board code that fills them.
// Board N is the N-th attached board as the core counts them; the board behind "Ezusb-0" is the
// one the program was told (the window's --board), else the one FX2_CONTROL_BOARD names, else the
// first. Each vendor request is one control transfer of the core's, within its timeout.
//
// The program names the driver where it starts (window/main.cpp):
//
//     ServeNumberedDeviceNames("Ezusb-", EzusbDriver(chosen));
//
// Why an open or a request failed is the core's sentence, which reaches the program's log
// handler (reason_output.h); GetLastError says it in the device calls' terms (last_error_of.h).
#pragma once

#include <memory>
#include <optional>

#include "driver/board_choice.h"
#include "platform/device.h"

// The opener of "Ezusb-N", for ServeNumberedDeviceNames.
class EzusbDriver {
public:
    explicit EzusbDriver(std::optional<BoardChoice> chosen = std::nullopt);

    // Opens the index-th attached board (from 0), or for index 0 the board chosen; on failure
    // sets GetLastError and returns null.
    std::unique_ptr<Device> operator()(unsigned index) const;

private:
    std::optional<BoardChoice> chosen_;
};
