// The boards' EEPROMs behind --eeprom: one part a board, its contents kept in its file, which is
// written as the part writes, so that the part keeps them across unplug, plug and runs, and even
// when the launcher is killed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/model/eeprom_part.h"
#include "virtual_board/eeprom_options.h"

class EepromFiles {
public:
    EepromFiles() = default;
    ~EepromFiles();
    EepromFiles(const EepromFiles&) = delete;
    EepromFiles& operator=(const EepromFiles&) = delete;

    // Opens (or makes, blank) each board's file and makes its part. powerLost: called with the
    // board's number (from 1) when its part's scheduled power loss comes, on the board's thread.
    // Returns what went wrong, ready to be said, or an empty text.
    std::string Open(const EepromOptions& options, std::function<void(unsigned board)> powerLost);
    // Board number's part (from 1); null without --eeprom.
    EepromPart* Part(unsigned number) const;

private:
    std::vector<int> files_;
    std::vector<std::unique_ptr<EepromPart>> parts_;
};
