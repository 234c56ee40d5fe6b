#include "emulator/chip/simulated_chip.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "firmware/state_layout.h"
#include "text/hex_format.h"

namespace {

// Where the USB core meets the firmware in external data memory.
constexpr unsigned kUsbRegisters = 0xE600;
constexpr unsigned kUsbRegistersEnd = 0xE7FF;
constexpr unsigned kUsbIrq = 0xE65D;
constexpr unsigned kSudav = 0x01;
constexpr unsigned kEp0ByteCount = 0xE68A;  // high, then low
constexpr unsigned kEp0Cs = 0xE6A0;
constexpr unsigned kStall = 0x01;
constexpr unsigned kSetupData = 0xE6B8;
constexpr unsigned kEp0Buffer = 0xE740;
constexpr unsigned kEp0BufferSize = 64;
constexpr unsigned kPortAPinsPort = 0;  // ucsim's port 0 is the chip's port A
constexpr unsigned kStateSize = STATE_MODE_WORD_OFFSET + 2;

// As s51 takes numbers and prints addresses.
std::string Hex(unsigned number) { return "0x" + FormatHex(number, 1, HexLetters::Lower); }

std::string Fill(unsigned first, unsigned last, unsigned value) {
    return "fill xram " + Hex(first) + " " + Hex(last) + " " + Hex(value) + "\n";
}

std::string Dump(unsigned first, unsigned count) {
    return "dump xram " + Hex(first) + " " + Hex(first + count - 1) + "\n";
}

// The bytes of every "dump" line in the output between first and last, later lines winning. A
// line holds up to 8 bytes, then their characters: only as many values as the range can hold
// are taken, so characters that look like hexadecimal are never mistaken for bytes.
std::map<unsigned, std::uint8_t> DumpedBytes(const std::string& output, unsigned first,
                                             unsigned last) {
    std::map<unsigned, std::uint8_t> bytes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        unsigned address = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "0x%x%n", &address, &used) != 1 || address < first ||
            address > last) {
            continue;
        }
        std::istringstream values(line.substr(static_cast<std::size_t>(used)));
        const unsigned count = std::min(8U, last - address + 1);
        for (unsigned i = 0; i < count; ++i) {
            std::string token;
            values >> token;
            bytes[address + i] = static_cast<std::uint8_t>(std::stoul(token, nullptr, 16));
        }
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> Bytes(const std::string& output, unsigned first,
                                               unsigned count) {
    const auto bytes = DumpedBytes(output, first, first + count - 1);
    if (bytes.size() != count) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> values;
    for (const auto& [address, value] : bytes) {
        values.push_back(value);
    }
    return values;
}

}  // namespace

SimulatedChip::SimulatedChip(const std::string& image, const std::string& idleWaitLibrary)
    : ucsim_(image, idleWaitLibrary) {
    // ucsim starts with random memory; the USB core's registers start at 0. The firmware has
    // finished its start-up when it first reads USBIRQ; from then on, a request has been
    // answered when the firmware writes EP0CS.
    const auto output =
        ucsim_.Run(Fill(kUsbRegisters, kUsbRegistersEnd, 0) + "break xram r " + Hex(kUsbIrq) +
                   "\ngo\ndelete 1\nbreak xram w " + Hex(kEp0Cs) + "\n");
    ready_ =
        output && output->find("Event `read' at xram[" + Hex(kUsbIrq) + "]") != std::string::npos;
}

std::optional<ChipReply> SimulatedChip::Setup(const SetupPacket& setup) {
    if (!ready_) {
        return std::nullopt;
    }
    const std::uint8_t bytes[8] = {setup.requestType,
                                   setup.request,
                                   static_cast<std::uint8_t>(setup.value & 0xFF),
                                   static_cast<std::uint8_t>(setup.value >> 8),
                                   static_cast<std::uint8_t>(setup.index & 0xFF),
                                   static_cast<std::uint8_t>(setup.index >> 8),
                                   static_cast<std::uint8_t>(setup.length & 0xFF),
                                   static_cast<std::uint8_t>(setup.length >> 8)};
    std::string commands = Fill(kEp0Cs, kEp0Cs, 0) + Fill(kEp0ByteCount, kEp0ByteCount + 1, 0) +
                           "set hw port[" + std::to_string(kPortAPinsPort) + "] " +
                           Hex(portAPins_) + "\nset memory xram " + Hex(kSetupData);
    for (std::uint8_t byte : bytes) {
        commands += " " + Hex(byte);
    }
    commands += "\n" + Fill(kUsbIrq, kUsbIrq, kSudav) + "go\n" + Dump(kEp0Cs, 1) +
                Dump(kEp0ByteCount + 1, 1) + Dump(kEp0Buffer, kEp0BufferSize) +
                Dump(STATE_ADDRESS, kStateSize);
    const auto output = ucsim_.Run(commands);
    if (!output ||
        output->find("Event `write' at xram[" + Hex(kEp0Cs) + "]") == std::string::npos) {
        ready_ = false;
        return std::nullopt;
    }
    const auto status = Bytes(*output, kEp0Cs, 1);
    const auto count = Bytes(*output, kEp0ByteCount + 1, 1);
    const auto buffer = Bytes(*output, kEp0Buffer, kEp0BufferSize);
    const auto state = Bytes(*output, STATE_ADDRESS, kStateSize);
    if (!status || !count || !buffer || !state || (*count)[0] > kEp0BufferSize) {
        ready_ = false;
        return std::nullopt;
    }
    ChipReply reply;
    reply.stalled = ((*status)[0] & kStall) != 0;
    if (!reply.stalled) {
        reply.data.assign(buffer->begin(), buffer->begin() + (*count)[0]);
    }
    std::copy_n(state->begin(), STATE_PORT_COUNT, reply.state.latches.begin());
    reply.state.modeWord = static_cast<std::uint16_t>((*state)[STATE_MODE_WORD_OFFSET] |
                                                      (*state)[STATE_MODE_WORD_OFFSET + 1] << 8);
    return reply;
}

std::optional<std::uint8_t> SimulatedChip::Xram(unsigned address) {
    const auto output = ucsim_.Run(Dump(address, 1));
    const auto bytes = output ? Bytes(*output, address, 1) : std::nullopt;
    return bytes ? std::optional<std::uint8_t>((*bytes)[0]) : std::nullopt;
}

std::optional<std::uint8_t> SimulatedChip::Sfr(std::uint8_t address) {
    const auto output = ucsim_.Run("expression sfr[" + Hex(address) + "]\n");
    if (!output) {
        return std::nullopt;
    }
    // The value is the first line that is a number alone.
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            return static_cast<std::uint8_t>(std::stoul(line));
        }
    }
    return std::nullopt;
}
