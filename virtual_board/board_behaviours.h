// What answers each emulated board's requests: the board model, a firmware image run in a
// simulated chip (--firmware), or a blank chip that takes its firmware from a loader (--blank).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/chip/firmware_board.h"
#include "emulator/chip/firmware_image.h"
#include "emulator/usb/emulated_board.h"
#include "virtual_board/eeprom_files.h"
#include "virtual_board/launcher_options.h"
#include "virtual_board/power_cycles.h"

class BoardBehaviours {
public:
    // Checks the firmware image and starts its simulator for each board. Call it before the
    // testbed exists, so that no simulator sees umockdev's environment. Returns what went wrong,
    // ready to be said, or an empty text.
    std::string Prepare(const LauncherOptions& options);
    // Sets what answers board number (counting from 1) and how the board names itself.
    void Apply(unsigned number, EmulatedBoardOptions& board);
    // The boards whose EEPROM's power loss came, for the session to power them up again.
    PowerCycles& Cycles() { return cycles_; }

private:
    std::string idleWaitLibrary_;
    std::uint16_t vendorId_ = 0;
    std::uint16_t productId_ = 0;
    PowerCycles cycles_;
    EepromFiles eeproms_;  // the boards' parts, which outlive every power-up
    bool blank_ = false;
    FirmwareImage image_;
    // Started and checked by Prepare, one a board; each is handed to its board at the first
    // power-up.
    std::vector<std::unique_ptr<FirmwareBoard>> firmware_;
};
