#include "emulator/chip/ucsim_console.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "text/hex_format.h"

std::string UcsimHex(unsigned number) { return "0x" + FormatHex(number, 1, HexLetters::Lower); }

std::string UcsimStep(unsigned instructions) { return "s " + std::to_string(instructions); }

std::string UcsimDump(unsigned first, unsigned count) {
    return "dx " + UcsimHex(first) + " " + UcsimHex(first + count - 1);
}

std::string UcsimSetXram(unsigned address, std::span<const std::uint8_t> bytes) {
    std::string command = "set m xram " + UcsimHex(address);
    for (std::uint8_t byte : bytes) {
        command += " " + std::to_string(byte);
    }
    return command;
}

std::string UcsimLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::optional<std::pair<unsigned, std::vector<std::uint8_t>>> UcsimDumpLine(const std::string& line,
                                                                            unsigned first,
                                                                            unsigned last) {
    unsigned address = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "0x%x%n", &address, &used) != 1 || address < first ||
        address > last || line.find(' ') == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream values(line.substr(static_cast<std::size_t>(used)));
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 0; i < std::min(8U, last - address + 1); ++i) {
        unsigned value = 0;
        if (!(values >> std::hex >> value) || value > 0xFF) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return std::make_pair(address, bytes);
}

std::optional<std::vector<std::uint8_t>> UcsimDumpedBytes(const std::string& output, unsigned first,
                                                          unsigned count) {
    std::map<unsigned, std::uint8_t> bytes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto dumped = UcsimDumpLine(line, first, first + count - 1)) {
            for (std::size_t i = 0; i < dumped->second.size(); ++i) {
                bytes[dumped->first + static_cast<unsigned>(i)] = dumped->second[i];
            }
        }
    }
    if (bytes.size() != count) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> values;
    for (const auto& [address, value] : bytes) {
        values.push_back(value);
    }
    return values;
}
