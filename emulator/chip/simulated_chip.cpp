#include "emulator/chip/simulated_chip.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <span>
#include <sstream>

#include "emulator/chip/usb_engine_rules.h"
#include "firmware/state_layout.h"
#include "text/hex_format.h"

// How the USB engine is played in s51. ucsim models a plain 8051 whose registers are plain
// memory, so every engine register the rules concern has a write breakpoint whose script prints
// the value written (a trace line "0x1AAAAVV": address AAAA, value VV), applies the register's
// rule (USBIRQ and EPIRQ: write 1 to clear) and runs on. Writing EP0CS marks the request ended;
// the firmware's next read of USBIRQ then stops the run ("0x2IIEE", with USBIRQ and EPIRQ), so
// a request's run covers everything the firmware does for it. The host reads the trace and
// judges it by the rules.
//
// s51 echoes every character it is sent with a write of its own, so the console's traffic is
// most of what a request costs: commands go by their short names ("let" evaluates, "s" steps,
// "dx" dumps external memory, "set m" sets memory) and s51's variables have two letters:
//   ui ue us uh ul uc  USBIRQ, EPIRQ, USBCS, EP0BCH, EP0BCL, EP0CS, reached through the "usb"
//                      address space, which maps the same memory without breakpoints
//   ti te              USBIRQ and EPIRQ as the chip holds them
//   td                 the request has ended (in a bus reset: URES was taken)
//   tr                 a bus reset is running

namespace {

constexpr unsigned kCpucs = 0xE600;
constexpr unsigned kUsbIrq = 0xE65D;
constexpr unsigned kEpIrq = 0xE65F;
constexpr unsigned kPortACfg = 0xE670;
constexpr unsigned kUsbCs = 0xE680;
constexpr unsigned kEp0Bch = 0xE68A;
constexpr unsigned kEp0Bcl = 0xE68B;
constexpr unsigned kEp0Cs = 0xE6A0;
constexpr unsigned kSudPtrCtl = 0xE6B5;
constexpr unsigned kSetupData = 0xE6B8;
constexpr unsigned kEp0Buffer = 0xE740;
constexpr unsigned kEp0BufferSize = 64;

constexpr unsigned kSudav = 0x01;
constexpr unsigned kUres = 0x10;
constexpr unsigned kHsnak = 0x80;
constexpr unsigned kStall = 0x01;
constexpr unsigned kRenum = 0x02;

// Where the 8 KB parts have no RAM, and what the simulated chip fills it with.
constexpr unsigned kSmallRamEnd = STATE_RAM_END;
constexpr unsigned kNoRamEnd = 0xE000;
constexpr unsigned kNoRamPattern = 0x5A;

// As the chip is left by a loader: the engine had enumerated the blank chip at high speed and
// answered the loader's requests, the last of them the write of CPUCS that let the CPU run; a
// firmware loaded before had turned alternate port functions and the FIFO interface on.
constexpr unsigned kUsbIrqAfterLoad = 0x77;  // SUDAV, SOF, SUTOK, URES, HSGRANT, EP0ACK
constexpr unsigned kEpIrqAfterLoad = 0x03;   // endpoint 0 in and out
constexpr unsigned kUsbCsAfterLoad = 0x80;   // high speed
constexpr std::uint8_t kLoaderLastSetup[8] = {0x40, 0xA0, 0x00, 0xE6, 0x00, 0x00, 0x01, 0x00};

// Instructions each run may take. The start-up holds the disconnect for about 700,000.
constexpr unsigned kStartUpBudget = 2'000'000;
constexpr unsigned kRequestBudget = 20'000;
constexpr unsigned kResetBudget = 5'000;

// Trace lines (printed by s51 in hexadecimal with a 0x prefix).
constexpr unsigned kWriteTag = 0x1;
constexpr unsigned kBackAtPollTag = 0x2;
constexpr unsigned kFlagsAtUsbCsTag = 0x3;
constexpr unsigned kFlagsTag = 0x4;

// Breakpoint numbers, in the order the start-up batch sets them.
constexpr int kArmingBreakpoint = 4;
constexpr int kUsbCsBreakpoint = 6;

constexpr unsigned kStateSize = STATE_MODE_WORD_OFFSET + 2;

// As s51 takes numbers and prints addresses.
std::string Hex(unsigned number) { return "0x" + FormatHex(number, 1, HexLetters::Lower); }

std::string Step(unsigned budget) { return "s " + std::to_string(budget); }

std::string Dump(unsigned first, unsigned count) {
    return "dx " + Hex(first) + " " + Hex(first + count - 1);
}

std::string SetXram(unsigned address, std::span<const std::uint8_t> bytes) {
    std::string command = "set m xram " + Hex(address);
    for (std::uint8_t byte : bytes) {
        command += " " + std::to_string(byte);
    }
    return command;
}

std::string TraceWrite(unsigned address, const char* variable) {
    return "let /X " + Hex(kWriteTag << 24 | address << 8) + "+" + variable;
}

std::string PrintFlags(unsigned tag) { return "let /X " + Hex(tag << 24) + "+ti*256+te"; }

// The script of the EP0BCL breakpoint: the bytes it arms are read at once, as the engine takes
// them.
std::string ArmingScript(unsigned bytesToRead) {
    return TraceWrite(kEp0Bcl, "ul") +
           (bytesToRead > 0 ? ";" + Dump(kEp0Buffer, bytesToRead) : "") + ";" +
           Step(kRequestBudget);
}

std::string UsbCsScript(unsigned budget) {
    return TraceWrite(kUsbCs, "us") + ";" + PrintFlags(kFlagsAtUsbCsTag) + ";" + Step(budget);
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The image, the registers as a loader leaves them, the engine's breakpoints (numbered from 1
// in the order set), and the run from reset to the firmware's first look for a request.
std::string StartUpCommands(const FirmwareImage& image) {
    const std::uint8_t afterLoad[] = {
        0x02,  // CPUCS: 12 MHz, clock output on
        0xCB,  // IFCONFIG: the slave FIFO interface
    };
    const std::uint8_t portConfigAfterLoad[] = {0x03, 0xFF, 0xFF};  // PORTACFG, PORTCCFG, PORTECFG
    const std::string step = ";" + Step(kRequestBudget);
    return "download\n" + image.ToIntelHex() +
           Lines({
               "memory create addressspace usb 0 0x200",
               "memory create addressdecoder usb 0 0x1ff xram_chip " + Hex(kCpucs),
               "var ui usb " + Hex(kUsbIrq - kCpucs),
               "var ue usb " + Hex(kEpIrq - kCpucs),
               "var us usb " + Hex(kUsbCs - kCpucs),
               "var uh usb " + Hex(kEp0Bch - kCpucs),
               "var ul usb " + Hex(kEp0Bcl - kCpucs),
               "var uc usb " + Hex(kEp0Cs - kCpucs),
               "var ti",
               "var te",
               "var td",
               "var tr",
               "fill xram " + Hex(kSmallRamEnd) + " " + Hex(kNoRamEnd - 1) + " " +
                   Hex(kNoRamPattern),
               "fill xram " + Hex(kCpucs) + " 0xe7ff 0",
               SetXram(kCpucs, afterLoad),
               SetXram(kPortACfg, portConfigAfterLoad),
               SetXram(kSudPtrCtl, std::array<std::uint8_t, 1>{0}),
               SetXram(kEp0Bcl, std::array<std::uint8_t, 1>{kEp0BufferSize}),
               SetXram(kSetupData, kLoaderLastSetup),
               "fill xram " + Hex(kEp0Buffer) + " " + Hex(kEp0Buffer + kEp0BufferSize - 1) +
                   " 0xa5",
               SetXram(kUsbCs, std::array<std::uint8_t, 1>{kUsbCsAfterLoad}),
               "let ui=ti=" + Hex(kUsbIrqAfterLoad) + ",ue=te=" + Hex(kEpIrqAfterLoad) + ",td=1",
               // 1: USBIRQ, write 1 to clear; in a bus reset, taking URES ends the run.
               "break xram w " + Hex(kUsbIrq),
               "commands 1 " + TraceWrite(kUsbIrq, "ui") + "+0*(td=td|tr);let ui=ti=ti&~ui" + step,
               // 2: EPIRQ, write 1 to clear.
               "break xram w " + Hex(kEpIrq),
               "commands 2 " + TraceWrite(kEpIrq, "ue") + ";let ue=te=te&~ue" + step,
               // 3 and 4: the IN stage's byte count, the low byte arming it.
               "break xram w " + Hex(kEp0Bch),
               "commands 3 " + TraceWrite(kEp0Bch, "uh") + step,
               "break xram w " + Hex(kEp0Bcl),
               "commands " + std::to_string(kArmingBreakpoint) + " " + ArmingScript(0),
               // 5: EP0CS ends the request.
               "break xram w " + Hex(kEp0Cs),
               "commands 5 " + TraceWrite(kEp0Cs, "uc") + "+0*(td=1)" + step,
               // 6: USBCS, with the flags pending at the time; the disconnect takes long.
               "break xram w " + Hex(kUsbCs),
               "commands " + std::to_string(kUsbCsBreakpoint) + " " + UsbCsScript(kStartUpBudget),
               // 7: back at the poll once the request has ended.
               "break xram r " + Hex(kUsbIrq) + " 1 if (td)",
               "commands 7 " + PrintFlags(kBackAtPollTag),
               Step(kStartUpBudget),
               "commands " + std::to_string(kUsbCsBreakpoint) + " " + UsbCsScript(kRequestBudget),
           });
}

// One "dump" line: its address and the values on it that lie between first and last. A line
// holds up to 8 bytes, then their characters: only as many values as the range can hold are
// taken, so characters that look like hexadecimal are never mistaken for bytes.
std::optional<std::pair<unsigned, std::vector<std::uint8_t>>> DumpLine(const std::string& line,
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

// The bytes first to first + count - 1 from the dump lines of output, later lines winning.
std::optional<std::vector<std::uint8_t>> Bytes(const std::string& output, unsigned first,
                                               unsigned count) {
    std::map<unsigned, std::uint8_t> bytes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto dumped = DumpLine(line, first, first + count - 1)) {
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

// A trace line's number, if the line is one.
std::optional<unsigned> TraceLine(const std::string& line) {
    unsigned value = 0;
    int used = 0;
    if (line.size() != 9 || std::sscanf(line.c_str(), "0x%7x%n", &value, &used) != 1 || used != 9) {
        return std::nullopt;
    }
    return value;
}

std::string Byte(unsigned value) { return FormatHex(value, 2); }

std::string Rule(UsbRule rule, const std::string& what) {
    return std::string(RuleName(rule)) + ": " + what;
}

}  // namespace

struct SimulatedChip::Trace {
    struct Write {
        unsigned address = 0;
        std::uint8_t value = 0;
        std::vector<std::uint8_t> armed;  // EP0BCL: the EP0BUF bytes read as it was written
        unsigned flags = 0;               // USBCS: USBIRQ << 8 | EPIRQ at the write
    };
    std::vector<Write> writes;
    bool backAtPoll = false;
    std::optional<unsigned> flags;  // USBIRQ << 8 | EPIRQ once the run stopped
    std::string output;
};

SimulatedChip::SimulatedChip(const FirmwareImage& image, const std::string& idleWaitLibrary)
    : ucsim_(idleWaitLibrary) {
    usbcs_ = kUsbCsAfterLoad;
    usbirq_ = kUsbIrqAfterLoad;
    armedDumpLength_ = 0;
    const auto trace = RunTraced(StartUpCommands(image));
    ready_ = trace && trace->backAtPoll;
}

std::optional<SimulatedChip::Trace> SimulatedChip::RunTraced(const std::string& commands) {
    auto output = ucsim_.Run(commands);
    if (!output) {
        return std::nullopt;
    }
    Trace trace;
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto value = TraceLine(line)) {
            const unsigned tag = *value >> 24;
            if (tag == kWriteTag) {
                trace.writes.push_back(
                    {(*value >> 8) & 0xFFFF, static_cast<std::uint8_t>(*value & 0xFF), {}, 0});
            } else if (tag == kBackAtPollTag || tag == kFlagsTag) {
                trace.backAtPoll = trace.backAtPoll || tag == kBackAtPollTag;
                trace.flags = *value & 0xFFFF;
            } else if (tag == kFlagsAtUsbCsTag && !trace.writes.empty()) {
                trace.writes.back().flags = *value & 0xFFFF;
            }
        } else if (!trace.writes.empty() && trace.writes.back().address == kEp0Bcl) {
            if (const auto dumped =
                    DumpLine(line, kEp0Buffer, kEp0Buffer + armedDumpLength_.value_or(0) - 1)) {
                auto& armed = trace.writes.back().armed;
                armed.insert(armed.end(), dumped->second.begin(), dumped->second.end());
            }
        }
    }
    trace.output = std::move(*output);
    if (!trace.flags) {
        // The firmware is not back at its poll, so the stop printed no flags: ask for them.
        const auto asked = RunTraced(PrintFlags(kFlagsTag) + "\n");
        if (!asked || !asked->flags) {
            return std::nullopt;
        }
        trace.flags = asked->flags;
    }
    usbirq_ = static_cast<std::uint8_t>(*trace.flags >> 8);
    for (const Trace::Write& write : trace.writes) {
        if (write.address == kUsbCs) {
            TrackUsbcs(write.value, write.flags);
        }
    }
    return trace;
}

void SimulatedChip::Fail(ChipReply& reply, std::string error) {
    protocolErrors_.push_back(error);
    if (reply.protocolError.empty()) {
        reply.protocolError = std::move(error);
    }
}

void SimulatedChip::TrackUsbcs(std::uint8_t value, unsigned flagsAtWrite) {
    const bool reconnects = (usbcs_ & kUsbCsDisconnect) != 0 && (value & kUsbCsDisconnect) == 0;
    usbcs_ = value;
    if ((value & kRenum) == 0) {
        reenumerated_ = false;
    }
    if (!reconnects) {
        return;
    }
    reenumerated_ = (value & kRenum) != 0;
    if (flagsAtWrite != 0) {
        protocolErrors_.push_back(
            Rule(UsbRule::StaleFlags, "USBIRQ " + Byte(flagsAtWrite >> 8) + " and EPIRQ " +
                                          Byte(flagsAtWrite & 0xFF) +
                                          " still pending when DISCON was released"));
    }
}

std::optional<ChipReply> SimulatedChip::Setup(const SetupPacket& setup) {
    if (!ready_) {
        return std::nullopt;
    }
    ChipReply reply;
    // Rules broken since the last request, at start-up say, fail this one.
    if (!protocolErrors_.empty() && reportedErrors_ < protocolErrors_.size()) {
        reply.protocolError = protocolErrors_[reportedErrors_];
    }
    if (!reenumerated_ || (usbcs_ & kUsbCsDisconnect) != 0) {
        Fail(reply, Rule(UsbRule::Renumeration,
                         (usbcs_ & kUsbCsDisconnect) != 0
                             ? "the board is disconnected (DISCON set)"
                             : "the chip's core still answers endpoint 0: RENUM " +
                                   std::string((usbcs_ & kRenum) != 0 ? "set" : "not set") +
                                   ", and no DISCON pulse since"));
        reportedErrors_ = protocolErrors_.size();
        return reply;
    }
    if ((usbirq_ & kSudav) != 0) {
        Fail(reply, Rule(UsbRule::SetupWhileSudav,
                         "a SETUP packet came while SUDAV was still set from the last one"));
    }
    const bool hasInStage = (setup.requestType & 0x80) != 0 && setup.length > 0;
    const unsigned bytesToRead = hasInStage ? std::min<unsigned>(setup.length, kEp0BufferSize) : 0;
    std::string commands;
    if (armedDumpLength_ != bytesToRead) {
        commands += "commands " + std::to_string(kArmingBreakpoint) + " " +
                    ArmingScript(bytesToRead) + "\n";
        armedDumpLength_ = bytesToRead;
    }
    if (appliedPortAPins_ != portAPins_) {
        // ucsim's port 0 is the chip's port A.
        commands += "set hw port[0] " + Hex(portAPins_) + "\n";
        appliedPortAPins_ = portAPins_;
    }
    const std::uint8_t bytes[8] = {setup.requestType,
                                   setup.request,
                                   static_cast<std::uint8_t>(setup.value & 0xFF),
                                   static_cast<std::uint8_t>(setup.value >> 8),
                                   static_cast<std::uint8_t>(setup.index & 0xFF),
                                   static_cast<std::uint8_t>(setup.index >> 8),
                                   static_cast<std::uint8_t>(setup.length & 0xFF),
                                   static_cast<std::uint8_t>(setup.length >> 8)};
    // The SETUP packet clears a stall, sets HSNAK and raises SUDAV.
    commands +=
        Lines({SetXram(kSetupData, bytes),
               "let uc=" + std::to_string(kHsnak) + ",ui=ti=ti|" + std::to_string(kSudav) + ",td=0",
               Step(kRequestBudget), Dump(STATE_ADDRESS, kStateSize)});
    const auto trace = RunTraced(commands);
    const auto state = trace ? Bytes(trace->output, STATE_ADDRESS, kStateSize) : std::nullopt;
    if (!trace || !state) {
        ready_ = false;
        return std::nullopt;
    }

    bool countHighWritten = false;
    bool armed = false;
    bool ended = false;
    unsigned countHigh = 0;
    for (const Trace::Write& write : trace->writes) {
        if (write.address == kEp0Bch) {
            if (armed) {
                Fail(reply, Rule(UsbRule::ByteCountOrder,
                                 "EP0BCH written after EP0BCL had armed the IN stage"));
            }
            countHighWritten = true;
            countHigh = write.value;
        } else if (write.address == kEp0Bcl) {
            const unsigned count = countHigh << 8 | write.value;
            const std::string counted = std::to_string(count) + " bytes armed";
            if (!countHighWritten) {
                Fail(reply, Rule(UsbRule::ByteCountOrder, "EP0BCL written before EP0BCH"));
            } else if (ended) {
                Fail(reply, Rule(UsbRule::InStage, counted + " after the request had ended"));
            } else if (armed) {
                Fail(reply, Rule(UsbRule::InStage, counted + " a second time in one request"));
            } else if (!hasInStage) {
                Fail(reply, Rule(UsbRule::InStage, counted + " for a request without an IN stage"));
            } else if (count > kEp0BufferSize || count > setup.length) {
                Fail(reply, Rule(UsbRule::InStage, counted + " for a request of wLength " +
                                                       std::to_string(setup.length)));
            } else if (count == kEp0BufferSize && setup.length > kEp0BufferSize) {
                Fail(reply,
                     Rule(UsbRule::InStage,
                          "a full 64-byte packet for a request of wLength " +
                              std::to_string(setup.length) +
                              " and no zero-length packet after it: the host waits for more"));
            } else if (write.armed.size() >= count) {
                reply.data.assign(write.armed.begin(), write.armed.begin() + count);
            }
            armed = true;
        } else if (write.address == kEp0Cs) {
            if (ended) {
                Fail(reply, Rule(UsbRule::RequestEnd, "EP0CS written again (" + Byte(write.value) +
                                                          ") after the request had ended"));
            } else if (write.value != kHsnak && write.value != (kHsnak | kStall)) {
                Fail(reply, Rule(UsbRule::RequestEnd, "EP0CS written " + Byte(write.value) +
                                                          "; a request ends with " + Byte(kHsnak) +
                                                          " (HSNAK) or " + Byte(kHsnak | kStall) +
                                                          " (HSNAK|STALL)"));
            } else {
                reply.stalled = (write.value & kStall) != 0;
            }
            ended = true;
        }
    }
    reply.answered = ended;
    if (ended && !reply.stalled && hasInStage && !armed) {
        Fail(reply, Rule(UsbRule::InStage,
                         "the request ended without its IN stage armed: the host waits for it"));
    }
    reportedErrors_ = protocolErrors_.size();
    if (!reply.protocolError.empty()) {
        reply.stalled = false;
        reply.data.clear();
    }
    std::copy_n(state->begin(), STATE_PORT_COUNT, reply.state.latches.begin());
    reply.state.modeWord = static_cast<std::uint16_t>((*state)[STATE_MODE_WORD_OFFSET] |
                                                      (*state)[STATE_MODE_WORD_OFFSET + 1] << 8);
    return reply;
}

bool SimulatedChip::BusReset() {
    if (!ready_) {
        return false;
    }
    const auto trace = RunTraced(Lines(
        {"let ui=ti=ti|" + std::to_string(kUres) + ",tr=1,td=0", Step(kResetBudget), "let tr=0"}));
    ready_ = trace.has_value();
    return ready_;
}

std::optional<std::uint8_t> SimulatedChip::Xram(unsigned address) {
    const auto output = ucsim_.Run(Dump(address, 1) + "\n");
    const auto bytes = output ? Bytes(*output, address, 1) : std::nullopt;
    return bytes ? std::optional<std::uint8_t>((*bytes)[0]) : std::nullopt;
}

std::optional<std::uint8_t> SimulatedChip::Sfr(std::uint8_t address) {
    const auto output = ucsim_.Run("let sfr[" + Hex(address) + "]\n");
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

std::optional<bool> SimulatedChip::KeptToSmallRam() {
    // s51 lists each run of at least the given length filled with the value, as its start and
    // its length less one.
    const auto output = ucsim_.Run("hole xram " + Hex((kNoRamEnd - kSmallRamEnd) / 2) + " " +
                                   Hex(kNoRamPattern) + "\n");
    if (!output) {
        return std::nullopt;
    }
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        unsigned start = 0;
        unsigned span = 0;
        if (std::sscanf(line.c_str(), "0x%x %u", &start, &span) == 2 && start <= kSmallRamEnd &&
            start + span >= kNoRamEnd - 1) {
            return true;
        }
    }
    return false;
}
