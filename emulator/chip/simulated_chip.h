// The FX2-class chip with a firmware image, simulated in ucsim: endpoint 0's side of the USB core
// played from outside. A SETUP packet goes into SETUPDAT with SUDAV raised, the firmware runs
// until it releases the status stage (its one write of EP0CS), and the reply is what it put into
// EP0BUF and EP0BCL, or a stall, with the firmware's state block after it. ucsim models a plain
// 8051, so write-1-to-clear registers are cleared here before each request, and the state a test
// compares is read from the firmware's state block (firmware/state_layout.h) and its special
// function registers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/chip/ucsim_process.h"
#include "emulator/model/setup_packet.h"

// The firmware's own record of the board: port latches A to E and the mode word.
struct FirmwareState {
    std::array<std::uint8_t, 5> latches{};
    std::uint16_t modeWord = 0;
};

struct ChipReply {
    bool stalled = false;
    std::vector<std::uint8_t> data;  // the data stage to the host
    FirmwareState state;             // after the request
};

class SimulatedChip {
public:
    // Runs the image from reset until it first looks for a SETUP packet. Ready() tells whether
    // it got there.
    SimulatedChip(const std::string& image, const std::string& idleWaitLibrary);

    bool Ready() const { return ready_; }

    // Nothing if the simulation failed (s51 gone, or the firmware never finished the request).
    std::optional<ChipReply> Setup(const SetupPacket& setup);
    // What the outside world puts on port A's pins; takes effect with the next request.
    void SetPortAPins(std::uint8_t pins) { portAPins_ = pins; }
    // A byte of external data memory, such as a USB core register.
    std::optional<std::uint8_t> Xram(unsigned address);
    // A special function register, such as a port's data or output-enable register.
    std::optional<std::uint8_t> Sfr(std::uint8_t address);

private:
    UcsimProcess ucsim_;
    bool ready_ = false;
    std::uint8_t portAPins_ = 0;
};
