// The board's behaviour taken from the real firmware image, run in a simulated chip: the emulated
// board's USB end hands each setup packet to the firmware and passes back what it answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/chip/simulated_chip.h"
#include "emulator/model/board_behaviour.h"

class FirmwareBoard : public BoardBehaviour {
public:
    // eeprom: the part on the chip's I2C bus, null for none; it must outlive the board.
    FirmwareBoard(const FirmwareImage& image, const std::string& idleWaitLibrary,
                  std::uint8_t portAPins, EepromPart* eeprom = nullptr);

    // False if the image did not start in the simulator; the board then stops at its first
    // request.
    bool Ready() const { return chip_.Ready(); }
    // Why it is not Ready(): SimulatedChip::WhyNotReady.
    std::string WhyNotReady() const { return chip_.WhyNotReady(); }

    // A stall when the firmware breaks a rule of the chip. No answer when the firmware does not
    // end the request: it may be stuck, but the chip is still on the bus. When the simulation
    // itself fails, the board stops (BoardAnswer::Stopped): it answers nothing more, as a chip
    // that hangs answers nothing.
    BoardAnswer Answer(const SetupPacket& setup) override { return AnswerWrite(setup, {}); }
    // data: the data stage to the board, which the chip gives the firmware once it arms EP0.
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override;
    // The rules of the chip the firmware has broken so far (usb_engine_rules.h).
    const std::vector<std::string>& ProtocolErrors() const { return chip_.ProtocolErrors(); }
    void SetPortAPins(std::uint8_t pins) override;
    BoardPorts Ports() const override { return ports_; }
    // With an EEPROM, what the firmware shows a host at power-up (the settings block may name
    // it): its own descriptors and strings. Without one, the emulated board's usual ones.
    std::optional<BoardDescriptors> Descriptors() const override { return shown_; }

private:
    EepromPart* const eeprom_;
    SimulatedChip chip_;
    BoardPorts ports_;
    std::optional<BoardDescriptors> shown_;
};
