// What s51's console takes and prints, as the simulated chip uses it. s51 echoes every character
// it is sent with a write of its own, so the console's traffic is most of what a request costs:
// commands go by their short names ("let" evaluates, "s" steps, "dx" dumps external memory,
// "set m" sets memory), and numbers go in hexadecimal.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// As s51 takes numbers and prints addresses: "0x1ff0".
std::string UcsimHex(unsigned number);
// Runs the CPU for at most this many instructions (a breakpoint stops it sooner).
std::string UcsimStep(unsigned instructions);
// Prints external data memory first to first + count - 1.
std::string UcsimDump(unsigned first, unsigned count);
std::string UcsimSetXram(unsigned address, std::span<const std::uint8_t> bytes);
// The lines, each ending in a newline: one batch for the console.
std::string UcsimLines(std::initializer_list<std::string> lines);

// One line of a dump: its address and the values on it that lie between first and last. A line
// holds up to 8 bytes, then their characters: only as many values as the range can hold are
// taken, so characters that look like hexadecimal are never mistaken for bytes.
std::optional<std::pair<unsigned, std::vector<std::uint8_t>>> UcsimDumpLine(const std::string& line,
                                                                            unsigned first,
                                                                            unsigned last);
// The bytes first to first + count - 1 from the dump lines of output, later lines winning;
// nothing unless every one of them was printed.
std::optional<std::vector<std::uint8_t>> UcsimDumpedBytes(const std::string& output, unsigned first,
                                                          unsigned count);
