#include "emulator/chip/engine_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "emulator/chip/ucsim_console.h"
#include "emulator/chip/usb_engine_registers.h"

using namespace usb_engine;

namespace {

// As the chip is left by a loader: the engine had enumerated the blank chip at high speed and
// answered the loader's requests, the last of them the write of CPUCS that let the CPU run; a
// firmware loaded before had turned alternate port functions and the GPIF on.
constexpr unsigned kEpIrqAfterLoad = 0x03;  // endpoint 0 in and out
constexpr std::uint8_t kLoaderLastSetup[8] = {0x40, 0xA0, 0x00, 0xE6, 0x00, 0x00, 0x01, 0x00};

// Instructions each run may take (the start-up's: kEngineStartUpBudget, its first part
// kEngineHandOverCycles instructions, as many cycles at the least).
constexpr unsigned kRequestBudget = 20'000;
constexpr unsigned kResetBudget = 5'000;

// Trace lines (printed by s51 in hexadecimal with a 0x prefix).
constexpr unsigned kWriteTag = 0x1;
constexpr unsigned kStopTag = 0x2;
constexpr unsigned kFlagsAtUsbCsTag = 0x3;
constexpr unsigned kFlagsTag = 0x4;
constexpr unsigned kCyclesTag = 0x5;
constexpr unsigned kPollTag = 0x6;
// Bytes a "set m" command takes, at most: s51 echoes each character.
constexpr std::size_t kBytesASetCommand = 32;
constexpr unsigned kOutDataTag = 0x7;
constexpr unsigned kBufferReadTag = 0x8;

// Breakpoint numbers, in the order the start-up batch sets them.
constexpr int kArmingBreakpoint = 4;
constexpr int kOutDataBreakpoint = 9;
constexpr int kUsbCsBreakpoint = 6;

std::string TraceWrite(unsigned address, const char* variable) {
    return "let /X " + UcsimHex(kWriteTag << 24 | address << 8) + "+" + variable;
}

std::string PrintFlags(unsigned tag) { return "let /X " + UcsimHex(tag << 24) + "+ti*256+te"; }

// The script of the EP0BCL breakpoint: the bytes an IN stage arms are read at once, as the
// engine takes them; an OUT stage is armed, with BUSY set until the data comes.
std::string ArmingScript(unsigned bytesToRead, bool armsOutStage) {
    return TraceWrite(kEp0Bcl, "ul") +
           (bytesToRead > 0 ? ";" + UcsimDump(kEp0Buffer, bytesToRead) : "") +
           (armsOutStage ? ";let uc=uc|2,ta=1" : "") + ";" + UcsimStep(kRequestBudget);
}

// The script of the EP0CS read that comes while an OUT stage is armed: the host's data comes
// in, EP0BCL counts it, BUSY clears.
std::string OutDataScript(std::span<const std::uint8_t> data) {
    // Through the "usb" address space: s51 reads back what it sets, which would trip the EP0BUF
    // read breakpoint.
    std::string set = "set m usb " + UcsimHex(kEp0Buffer - kCpucs);
    for (const std::uint8_t byte : data) {
        set += " " + std::to_string(byte);
    }
    return (data.empty() ? "" : set + ";") + "let ul=" + std::to_string(data.size()) +
           ",uc=uc&~2,ta=0,tb=1;let /X " + UcsimHex(kOutDataTag << 24) + ";" +
           UcsimStep(kRequestBudget);
}

// s51 counts clock ticks, 12 a machine cycle of the classic 8051 it runs.
std::string UsbCsScript(unsigned budget) {
    return TraceWrite(kUsbCs, "us") + ";let /X " + UcsimHex(kFlagsAtUsbCsTag << 24) +
           "+uk*65536+ti*256+te;let /X " + UcsimHex(kCyclesTag << 24) + "+((sim_ticks/12)&" +
           UcsimHex(kEngineCyclesModulo - 1) + ");" + UcsimStep(budget);
}

// Breakpoints first, first + 1, ...: every write of a port's data register or output enables is
// traced, with the value written as the register holds it (through the "ps" address space, the
// SFRs' own memory: s51's port SFRs read as latch AND pins).
std::string PortWriteBreakpoints(int first) {
    std::string commands = UcsimLines({"memory create addressspace ps 0 0x80",
                                       "memory create addressdecoder ps 0 0x7f sfr_chip 0"});
    int number = first;
    for (const unsigned address : kEnginePortRegisters) {
        commands += "break sfr w " + UcsimHex(address) + "\n" + "commands " +
                    std::to_string(number++) + " " +
                    TraceWrite(address, ("ps[" + UcsimHex(address - 0x80) + "]").c_str()) + ";" +
                    UcsimStep(kRequestBudget) + "\n";
    }
    return commands;
}

EngineEvent Event(EngineEventKind kind, unsigned address, std::uint8_t value) {
    EngineEvent event;
    event.kind = kind;
    event.address = address;
    event.value = value;
    return event;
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

}  // namespace

std::string EngineStartUpCommands(const FirmwareImage& image) {
    const std::uint8_t afterLoad[] = {
        0x02,  // CPUCS: 12 MHz, clock output on
        0xEE,  // IFCONFIG: the GPIF, its state on PE0-2 (GSTATE), IFCLK driven at 48 MHz
    };
    const std::uint8_t portConfigAfterLoad[] = {0x03, 0xFF, 0xFF};  // PORTACFG, PORTCCFG, PORTECFG
    const std::string step = ";" + UcsimStep(kRequestBudget);
    FirmwareImage program;  // into the RAM that holds program and data
    std::string dataRam;    // the rest, into the data RAM at 0xE000
    for (const FirmwareImage::Segment& segment : image.segments) {
        if (segment.address < kChipRamEnd) {
            program.segments.push_back(segment);
            continue;
        }
        for (std::size_t at = 0; at < segment.bytes.size(); at += kBytesASetCommand) {
            const auto count = std::min(kBytesASetCommand, segment.bytes.size() - at);
            dataRam += UcsimSetXram(segment.address + static_cast<unsigned>(at),
                                    std::span(segment.bytes).subspan(at, count)) +
                       "\n";
        }
    }
    // On the chip the first 16 KB are one RAM for program and data: ucsim's external data memory
    // there is made its code memory. The 8 KB parts' missing RAM is filled with the pattern
    // first, so that the image lands on it where it reaches there.
    return UcsimLines({
               "memory create addressdecoder xram 0 " + UcsimHex(kChipRamEnd - 1) + " rom_chip 0",
               "fill xram " + UcsimHex(kNoRamFirst) + " " + UcsimHex(kNoRamEnd - 1) + " " +
                   UcsimHex(kNoRamPattern),
           }) +
           "download\n" + program.ToIntelHex() + dataRam +
           UcsimLines({
               "memory create addressspace usb 0 0x200",
               "memory create addressdecoder usb 0 0x1ff xram_chip " + UcsimHex(kCpucs),
               "var uk usb 0",
               "var ui usb " + UcsimHex(kUsbIrq - kCpucs),
               "var ue usb " + UcsimHex(kEpIrq - kCpucs),
               "var us usb " + UcsimHex(kUsbCs - kCpucs),
               "var uh usb " + UcsimHex(kEp0Bch - kCpucs),
               "var ul usb " + UcsimHex(kEp0Bcl - kCpucs),
               "var uc usb " + UcsimHex(kEp0Cs - kCpucs),
               "var ti",
               "var te",
               "var td",
               "var tp",
               "var ta",
               "var tb",
               "var tr",
               "fill xram " + UcsimHex(kCpucs) + " 0xe7ff 0",
               UcsimSetXram(kCpucs, afterLoad),
               UcsimSetXram(kPortACfg, portConfigAfterLoad),
               UcsimSetXram(kSudPtrCtl, std::array<std::uint8_t, 1>{0}),
               UcsimSetXram(kEp0Bcl, std::array<std::uint8_t, 1>{kEp0BufferSize}),
               UcsimSetXram(kSetupData, kLoaderLastSetup),
               "fill xram " + UcsimHex(kEp0Buffer) + " " +
                   UcsimHex(kEp0Buffer + kEp0BufferSize - 1) + " 0xa5",
               UcsimSetXram(kUsbCs, std::array<std::uint8_t, 1>{kEngineUsbCsAfterLoad}),
               "let ui=ti=" + UcsimHex(kEngineUsbIrqAfterLoad) +
                   ",ue=te=" + UcsimHex(kEpIrqAfterLoad) + ",td=1",
               // 1: USBIRQ, write 1 to clear; in a bus reset, taking URES ends the run.
               "break xram w " + UcsimHex(kUsbIrq),
               "commands 1 " + TraceWrite(kUsbIrq, "ui") + "+0*(td=td|tr);let ui=ti=ti&~ui" + step,
               // 2: EPIRQ, write 1 to clear.
               "break xram w " + UcsimHex(kEpIrq),
               "commands 2 " + TraceWrite(kEpIrq, "ue") + ";let ue=te=te&~ue" + step,
               // 3 and 4: the IN stage's byte count, the low byte arming it.
               "break xram w " + UcsimHex(kEp0Bch),
               "commands 3 " + TraceWrite(kEp0Bch, "uh") + step,
               "break xram w " + UcsimHex(kEp0Bcl),
               "commands " + std::to_string(kArmingBreakpoint) + " " + ArmingScript(0, false),
               // 5: EP0CS ends the request, and the run with it.
               "break xram w " + UcsimHex(kEp0Cs),
               "commands 5 " + TraceWrite(kEp0Cs, "uc") + ";" + PrintFlags(kStopTag),
               // 6: USBCS, with CPUCS, the flags pending and the cycle count at the time; the
               // disconnect takes long.
               "break xram w " + UcsimHex(kUsbCs),
               "commands " + std::to_string(kUsbCsBreakpoint) + " " +
                   UsbCsScript(kEngineStartUpBudget),
               // 7: the poll that ends the start-up, or a bus reset once URES is taken.
               "break xram r " + UcsimHex(kUsbIrq) + " 1 if (td)",
               "commands 7 " + PrintFlags(kStopTag),
               // 8: the first poll of a run, where the last request's tail ends.
               "break xram r " + UcsimHex(kUsbIrq) + " 1 if (tp)",
               "commands 8 let /X " + UcsimHex(kPollTag << 24) + "+0*(tp=0)" + step,
               // 9: the firmware looks at BUSY while an OUT stage is armed: the data comes.
               "break xram r " + UcsimHex(kEp0Cs) + " 1 if (ta)",
               "commands " + std::to_string(kOutDataBreakpoint) + " " + OutDataScript({}),
               // 10: EP0BUF read while an OUT stage is armed (too early) or in it.
               "break xram r " + UcsimHex(kEp0Buffer) + " 1 if (ta|tb)",
               "commands 10 let /X " + UcsimHex(kBufferReadTag << 24) + "+ta;let tb=0" + step,
           }) +
           PortWriteBreakpoints(11) + UcsimStep(kEngineHandOverCycles) + "\n";
}

std::string EngineStartUpRestCommands(bool atPoll) {
    return (atPoll ? "" : UcsimStep(kEngineStartUpBudget) + "\n") + "commands " +
           std::to_string(kUsbCsBreakpoint) + " " + UsbCsScript(kRequestBudget) + "\n";
}

unsigned EngineInStageBytes(const SetupPacket& setup) {
    const bool hasInStage = setup.ToHost() && setup.length > 0;
    return hasInStage ? std::min<unsigned>(setup.length, kEp0BufferSize) : 0;
}

std::string EngineRequestCommands(const SetupPacket& setup, std::span<const std::uint8_t> dataOut,
                                  std::string& armingScript) {
    const bool hasOutStage = !setup.ToHost() && setup.length > 0;
    std::string commands;
    const std::string arming = ArmingScript(EngineInStageBytes(setup), hasOutStage);
    if (arming != armingScript) {
        commands += "commands " + std::to_string(kArmingBreakpoint) + " " + arming + "\n";
        armingScript = arming;
    }
    if (hasOutStage) {
        commands += "commands " + std::to_string(kOutDataBreakpoint) + " " +
                    OutDataScript(dataOut.first(
                        std::min<std::size_t>({dataOut.size(), setup.length, kEp0BufferSize}))) +
                    "\n";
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
    return commands + UcsimLines({UcsimSetXram(kSetupData, bytes),
                                  "let uc=" + std::to_string(kHsnak) + ",ui=ti=ti|" +
                                      std::to_string(kSudav) + ",td=0,tp=1,ta=0,tb=0",
                                  UcsimStep(kRequestBudget)});
}

std::string EngineRunOnCommands() { return UcsimStep(kRequestBudget) + "\n"; }

std::string EngineBusResetCommands() {
    return UcsimLines({"let ui=ti=ti|" + std::to_string(kUres) + ",tr=1,td=0,tp=1",
                       UcsimStep(kResetBudget), "let tr=0"});
}

std::string EngineAskFlagsCommands() { return PrintFlags(kFlagsTag) + "\n"; }

EngineTrace ParseEngineTrace(std::string output, unsigned armedBytes) {
    EngineTrace trace;
    bool polled = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto value = TraceLine(line)) {
            const unsigned tag = *value >> 24;
            if (tag == kWriteTag) {
                trace.events.push_back(Event(EngineEventKind::Write, (*value >> 8) & 0xFFFF,
                                             static_cast<std::uint8_t>(*value & 0xFF)));
            } else if (tag == kOutDataTag) {
                trace.events.push_back(Event(EngineEventKind::OutDataIn, kEp0Buffer, 0));
            } else if (tag == kBufferReadTag) {
                trace.events.push_back(Event(EngineEventKind::BufferRead, kEp0Buffer,
                                             static_cast<std::uint8_t>(*value & 1)));
            } else if (tag == kPollTag && !polled) {
                polled = true;
                trace.beforePoll = trace.events.size();
            } else if (tag == kStopTag || tag == kFlagsTag) {
                trace.waitsForHost = trace.waitsForHost || tag == kStopTag;
                trace.flags = *value & 0xFFFF;
            } else if (tag == kFlagsAtUsbCsTag && !trace.events.empty()) {
                trace.events.back().flags = *value & 0xFFFF;
                trace.events.back().cpucs = static_cast<std::uint8_t>(*value >> 16);
            } else if (tag == kCyclesTag && !trace.events.empty()) {
                trace.events.back().cycles = *value & (kEngineCyclesModulo - 1);
            }
        } else if (!trace.events.empty() && trace.events.back().kind == EngineEventKind::Write &&
                   trace.events.back().address == kEp0Bcl && armedBytes > 0) {
            if (const auto dumped = UcsimDumpLine(line, kEp0Buffer, kEp0Buffer + armedBytes - 1)) {
                auto& armed = trace.events.back().armed;
                armed.insert(armed.end(), dumped->second.begin(), dumped->second.end());
            }
        }
    }
    if (!polled) {
        trace.beforePoll = trace.events.size();
    }
    trace.output = std::move(output);
    return trace;
}
