// A blank chip of the family, as it comes without an EEPROM: its CPU held in reset and its USB
// core answering endpoint 0 by itself (chip_core.h), with the one request a loader needs, 0xA0,
// which writes (bmRequestType 0x40) or reads (0xC0) the on-chip RAM at wValue (0x0000 to 0x3FFF
// and 0xE000 to 0xE1FF), or CPUCS at 0xE600, whose bit 0 holds the CPU in reset. The core answers
// 0xA0 whatever the firmware does, so a loaded board can be loaded again. When the loader lets
// the CPU run, the loaded image runs in the simulated chip; once that firmware has taken
// endpoint 0 over (RENUM and a disconnect), it answers every other request, with descriptors of
// its own; before that, the core hands it every request but the standard ones, as it does a
// second-stage loader's.
//
// With an EEPROM on its I2C bus, the chip's boot ROM reads it at power-up (boot_image.h): a C0
// image gives the core its IDs, a C2 image is loaded into RAM and run (the config byte's DISCON
// and 400KHZ bits applied), and the board shows itself with what that firmware gives; any other
// first byte leaves the chip blank.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/chip_core.h"
#include "emulator/chip/firmware_image.h"
#include "emulator/chip/simulated_chip.h"
#include "emulator/model/board_behaviour.h"

class BlankChip : public BoardBehaviour {
public:
    // eeprom: the part on the chip's I2C bus, null for none; it must outlive the chip.
    BlankChip(std::string idleWaitLibrary, std::uint8_t portAPins, EepromPart* eeprom = nullptr);

    BoardAnswer Answer(const SetupPacket& setup) override { return AnswerWrite(setup, {}); }
    // The write that lets the CPU run answers that the board re-enumerates.
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override;
    void SetPortAPins(std::uint8_t pins) override;
    BoardPorts Ports() const override { return ports_; }
    std::optional<BoardDescriptors> Descriptors() const override { return shown_; }

    // After the loader has let the CPU run: runs the loaded image on and, if the firmware takes
    // the bus over, enumerates it. Nothing if the chip shows itself as it was (nothing loaded,
    // or a firmware that never re-enumerates), and for every later call.
    std::optional<BoardDescriptors> Reenumerate() override;
    // The rules of the chip the firmware running in it has broken so far (none while the CPU is
    // held, or before a firmware ran).
    std::vector<std::string> ProtocolErrors() const;

private:
    // The boot ROM's look at the EEPROM at power-up.
    void Boot();
    // What the running firmware shows a host that enumerates it; nothing if it answers none.
    std::optional<BoardDescriptors> FirmwareDescriptors();
    BoardAnswer AnswerLoad(const SetupPacket& setup, std::span<const std::uint8_t> dataOut);
    BoardAnswer AnswerAsFirmware(const SetupPacket& setup, std::span<const std::uint8_t> dataOut);
    BoardAnswer SetCpuReset(bool held);
    FirmwareImage LoadedImage() const;
    SimulatedChip& HeldChip();

    const std::string idleWaitLibrary_;
    EepromPart* const eeprom_;
    ChipCore core_;
    BoardDescriptors shown_;         // at power-up
    std::vector<std::uint8_t> ram_;  // as the loader wrote it (addressed as on the chip)
    std::vector<bool> loaded_;       // which bytes of ram_ the loader wrote
    bool cpuHeld_ = true;
    // While the CPU is held: the simulated chip laid out, with the RAM as loaded so far.
    std::unique_ptr<SimulatedChip> held_;
    // The image while the CPU runs: let run by the loader (through the hand-over, until
    // Reenumerate runs it on), then running.
    std::unique_ptr<SimulatedChip> running_;
    bool handedOver_ = false;  // running_ has run through the hand-over only
    // The firmware took endpoint 0 over (RENUM): the core answers only 0xA0 from then on, even
    // while the CPU is held again (the register keeps its value).
    bool firmwareHasEndpointZero_ = false;
    BoardPorts ports_;
};
