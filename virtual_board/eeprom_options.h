// The launcher's options for the boards' EEPROMs: --eeprom FILE[:SIZE], once for each board, and
// --eeprom-fault KIND.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

struct EepromFile {
    std::string path;
    // The part's size in bytes; nothing: the file's own length, or 16 KB for a new file.
    std::optional<std::size_t> size;
};

struct EepromOptions {
    std::vector<EepromFile> files;  // board N's at index N - 1
    bool writeProtected = false;
    // The power goes after this many bytes written to the part, counted over the whole run.
    std::optional<unsigned long> powerLossAfter;
};

// The part a new file is made for without SIZE: a 24LC128 of 16 KB, the common boot part.
inline constexpr std::size_t kDefaultEepromSize = 16384;

void DefineEepromOptions(CLI::App& app, EepromOptions& options);
// What does not go together once every option is read; empty if all is well.
std::string WhatEepromOptionsLack(const EepromOptions& options, unsigned boards);
