#include "virtual_board/eeprom_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string_view>

#include "emulator/model/eeprom_part.h"

namespace {

[[noreturn]] void Refuse(const std::string& reason) { throw CLI::ValidationError(reason); }

// Bytes, as a number alone or with K for 1,024.
std::optional<std::size_t> ParseSize(std::string_view text) {
    std::size_t unit = 1;
    if (text.ends_with('K') || text.ends_with('k')) {
        unit = 1024;
        text.remove_suffix(1);
    }
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number * unit;
}

constexpr const char* kSizes = "128, 256, 4K, 8K, 16K, 32K or 64K";

void ReadFile(const std::string& text, EepromOptions& options) {
    EepromFile file{text, std::nullopt};
    // The last colon starts SIZE when what follows it is one; a path may hold colons itself.
    const auto colon = text.rfind(':');
    if (colon != std::string::npos) {
        const auto size = ParseSize(std::string_view(text).substr(colon + 1));
        if (size) {
            if (!EepromKindOfSize(*size)) {
                Refuse(std::string("SIZE is one of ") + kSizes + " (bytes; K for 1,024)");
            }
            file = {text.substr(0, colon), size};
        }
    }
    if (file.path.empty()) {
        Refuse("wants FILE[:SIZE], the file that keeps the part's contents");
    }
    options.files.push_back(file);
}

void ReadFault(const std::string& text, EepromOptions& options) {
    constexpr std::string_view kPowerLoss = "power-loss-after:";
    if (text == "write-protected") {
        options.writeProtected = true;
        return;
    }
    if (!text.starts_with(kPowerLoss)) {
        Refuse("wants power-loss-after:N (N bytes written, from 1) or write-protected");
    }
    const std::string_view digits = std::string_view(text).substr(kPowerLoss.size());
    unsigned long count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        count == 0) {
        Refuse(
            "power-loss-after:N wants N from 1, the bytes the part writes before the power goes");
    }
    options.powerLossAfter = count;
}

}  // namespace

void DefineEepromOptions(CLI::App& app, EepromOptions& options) {
    app.add_option("--eeprom")
        ->type_name("FILE[:SIZE]")
        ->description(
            "put an I2C EEPROM on the board's bus whose contents FILE keeps,\n"
            "across unplug, plug and runs (made blank, all FF, if missing);\n"
            "SIZE picks the part: 128 or 256 bytes (one-byte addresses, at\n"
            "0x50), 4K, 8K, 16K, 32K or 64K (two-byte addresses, at 0x51);\n"
            "default the file's length, 16K for a new one. Once for each board")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->each([&options](const std::string& text) { ReadFile(text, options); });
    app.add_option("--eeprom-fault")
        ->type_name("KIND")
        ->description(
            "a fault of the EEPROM; KIND is one of\n"
            "  power-loss-after:N  the power goes after the N-th byte the part\n"
            "                      writes (counted over the run), and the board\n"
            "                      comes back as the part's contents say\n"
            "  write-protected     the part takes every write and keeps its bytes")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->each([&options](const std::string& text) { ReadFault(text, options); });
}

std::string WhatEepromOptionsLack(const EepromOptions& options, unsigned boards) {
    if (options.files.empty() && (options.writeProtected || options.powerLossAfter)) {
        return "--eeprom-fault wants a part: give --eeprom FILE";
    }
    if (!options.files.empty() && options.files.size() != boards) {
        return "--eeprom: give it once for each board (" + std::to_string(boards) +
               " here), each board keeping its part in a file of its own";
    }
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (options.files[i].path == options.files[j].path) {
                return "--eeprom: boards " + std::to_string(j + 1) + " and " +
                       std::to_string(i + 1) + " cannot share the file " + options.files[i].path;
            }
        }
    }
    return {};
}
