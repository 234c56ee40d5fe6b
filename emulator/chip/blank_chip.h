// A blank chip of the family, as it comes without an EEPROM: its CPU held in reset and its USB
// core answering the one request a loader needs, 0xA0, which writes (bmRequestType 0x40) or
// reads (0xC0) the on-chip RAM at wValue, or CPUCS at 0xE600, whose bit 0 holds the CPU in
// reset. Every other request stalls. When the loader lets the CPU run, the loaded image runs in
// the simulated chip; once that firmware has taken endpoint 0 over (RENUM and a disconnect), it
// answers every request, with descriptors of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/firmware_image.h"
#include "emulator/chip/simulated_chip.h"
#include "emulator/model/board_behaviour.h"

class BlankChip : public BoardBehaviour {
public:
    BlankChip(std::string idleWaitLibrary, std::uint8_t portAPins);

    BoardAnswer Answer(const SetupPacket& setup) override { return AnswerWrite(setup, {}); }
    // The write that lets the CPU run answers that the board re-enumerates.
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override;
    void SetPortAPins(std::uint8_t pins) override;
    BoardPorts Ports() const override { return ports_; }

    // After the loader has let the CPU run: runs the loaded image and, if the firmware takes the
    // bus over, enumerates it. Nothing while the chip's core still answers (nothing loaded, or
    // a firmware that never re-enumerates), and for every later call.
    std::optional<BoardDescriptors> Reenumerate() override;

private:
    BoardAnswer AnswerAsCore(const SetupPacket& setup, std::span<const std::uint8_t> dataOut);
    BoardAnswer AnswerAsFirmware(const SetupPacket& setup, std::span<const std::uint8_t> dataOut);
    BoardAnswer LetCpuRun();
    FirmwareImage LoadedImage() const;

    const std::string idleWaitLibrary_;
    std::vector<std::uint8_t> ram_;
    std::vector<bool> loaded_;  // which bytes of ram_ the loader wrote
    bool cpuHeld_ = true;
    // Let run by the loader, the image has run through the hand-over but no further yet.
    std::unique_ptr<SimulatedChip> started_;
    std::unique_ptr<SimulatedChip> firmware_;  // once it has taken endpoint 0 over
    BoardPorts ports_;
};
