#include "emulator/chip/engine_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "emulator/chip/i2c_controller.h"
#include "emulator/chip/ucsim_console.h"
#include "emulator/chip/usb_engine_registers.h"
#include "protocol/boot_image.h"

using namespace usb_engine;

namespace {

// As the chip is left by a loader: the engine had enumerated the blank chip at high speed and
// answered the loader's requests, the last of them the write of CPUCS that let the CPU run; a
// firmware loaded before had turned alternate port functions and the GPIF on.
constexpr unsigned kEpIrqAfterLoad = 0x03;  // endpoint 0 in and out
constexpr std::uint8_t kLoaderLastSetup[8] = {0x40, 0xA0, 0x00, 0xE6, 0x00, 0x00, 0x01, 0x00};

// Instructions each run may take (the start-up's: kEngineStartUpBudget, its first part
// kEngineHandOverCycles instructions, as many cycles at the least).
constexpr unsigned kRequestBudget = kEngineRequestBudget;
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
constexpr unsigned kInt2EntryTag = 0x9;
constexpr std::uint8_t kRetiOpcode = 0x32;
constexpr unsigned kInt2ReturnTag = 0xA;
constexpr unsigned kI2cTag = 0xB;
constexpr unsigned kI2cCyclesTag = 0xC;
constexpr unsigned kOutArmedTag = 0xD;

// How often the USB interrupt may be entered in one run: a firmware past it is caught in a loop
// of its handler (its stack would overflow next).
constexpr unsigned kMostInt2Entries = 48;
// USBIRQ as a reconnected board sees it once the host has reset the bus at high speed.
constexpr unsigned kFlagsAtEnumeration = kUres | kHsGrant | kSof;

// Breakpoint numbers, in the order the start-up batch sets them.
constexpr int kArmingBreakpoint = 4;
constexpr int kOutDataBreakpoint = 9;
constexpr int kLateArmingBreakpoint = 12;

// The USB interrupt (INT2), which ucsim does not have, decided where anything it depends on
// changes: whether a request enabled in USBIE or EPIE is pending (raise: one that is asserts
// USBINT, EXIF bit 4, as the core does when it raises one, when the firmware enables one, and
// when it clears one while another waits), INT2IVEC for the highest of them, and, with EA and
// EUSB set, USBINT set and the interrupt not in service, its entry: the return address pushed,
// and the jump at 0x0043 taken, its low byte INT2IVEC under AV2EN. The stack is written above SP
// whether the entry is taken or not, where nothing lives. Prints the entry's trace line.
std::string Int2Check(bool raise) {
    std::string vector = "0";
    for (unsigned bit = 16; bit-- > 0;) {
        vector = "(tq&" + UcsimHex(1U << bit) + ")?" + UcsimHex(4U * bit) + ":(" + vector + ")";
    }
    const std::string exif = "ux";
    const std::string sp = "sfr[" + UcsimHex(kSfrSp) + "]";
    return "let /X tq=(ti&uv)|((te&uw)<<8)," +
           (raise ? exif + "=" + exif + "|(tq?" + UcsimHex(kExifUsbInt) + ":0)," : "") +
           "uz=" + vector + ",tg=((sfr[" + UcsimHex(kSfrIe) + "]&0x80)!=0)&&((sfr[" +
           UcsimHex(kSfrEie) + "]&1)!=0)&&((" + exif + "&" + UcsimHex(kExifUsbInt) +
           ")!=0)&&(tv==0)&&(tn<" + std::to_string(kMostInt2Entries) + "),iram[(" + sp +
           "+1)&0xff]=PC&0xff,iram[(" + sp + "+2)&0xff]=PC>>8," + sp + "=(" + sp +
           "+2*tg)&0xff,ts=tg?" + sp + ":ts,tv=tv|tg,tn=tn+tg,tp=tp&&!tg,PC=tg?((((uy&" +
           UcsimHex(kAv2En) + ")!=0)&&(rom[" + UcsimHex(kInt2Vector) + "]==2))?rom[" +
           UcsimHex(kInt2Vector + 1) + "]*256+uz:" + UcsimHex(kInt2Vector) + "):PC," +
           UcsimHex(kInt2EntryTag << 24) + "+tg*256+uz";
}

// The RETI of the USB interrupt's handler (the stack back where the entry left it), done here
// rather than by s51, which never saw the entry: out of service, what it left behind traced
// (USBINT still set, a request still pending), the return address taken off the stack, and the
// interrupt decided again at once, as the chip takes a pending one after the next instruction.
// (Entered on top of a RETI not yet run, a handler would leave its return address on the stack
// with each request taken back to back.)
std::string ReturnScript(unsigned budget) {
    const std::string sp = "sfr[" + UcsimHex(kSfrSp) + "]";
    return "let /X tv=0," + UcsimHex(kInt2ReturnTag << 24) + "+((ux&" + UcsimHex(kExifUsbInt) +
           ")?256:0)+(((ti&uv)|((te&uw)<<8))?1:0);let PC=iram[" + sp + "]*256+iram[(" + sp +
           "-1)&0xff]," + sp + "=(" + sp + "-2)&0xff;" + Int2Check(false) + ";" + UcsimStep(budget);
}

// The interrupt decided on the flags the host has just raised, and the run: on one line, so
// that the entry's trace line comes after s51's echo of the step. (s51 runs a line's commands
// once it has the line, and may still be echoing the next line while it prints; a trace line
// cut by an echo would be lost.)
std::string RaisedAndRun(unsigned budget) { return Int2Check(true) + ";" + UcsimStep(budget); }

std::string TraceWrite(unsigned address, const char* variable) {
    return "let /X " + UcsimHex(kWriteTag << 24 | address << 8) + "+" + variable;
}

std::string PrintFlags(unsigned tag) { return "let /X " + UcsimHex(tag << 24) + "+ti*256+te"; }

// The script of the EP0BCL breakpoint: the bytes an IN stage arms are read at once, as the
// engine takes them; an OUT stage is armed, with BUSY set until the data comes.
// The IN data goes to the host at once: EP0IN is raised. late: HSNAK was cleared before (the
// status stage waited for the data), so arming ends the request.
// packets: the OUT stage comes in more than one packet, and the run stops at each arming for
// the host to hand the next one over (EngineOutPacketCommands).
std::string ArmingScript(unsigned bytesToRead, bool armsOutStage, bool late = false,
                         unsigned budget = kRequestBudget, bool packets = false) {
    return TraceWrite(kEp0Bcl, "ul") +
           (bytesToRead > 0 ? ";" + UcsimDump(kEp0Buffer, bytesToRead) : "") +
           (armsOutStage ? ";let uc=uc|2,ta=1"
                         : ";let tj=1,ue=te=te|" + UcsimHex(kEp0In) + ";" + Int2Check(true)) +
           ";" +
           (late      ? PrintFlags(kStopTag)
            : packets ? "let /X " + UcsimHex(kOutArmedTag << 24)
                      : UcsimStep(budget));
}

// SUDPTRL written: the core sends the descriptor there itself; late as for ArmingScript.
std::string PointerScript(bool late, unsigned budget) {
    return TraceWrite(kSudPtrL, "ur") + ";let tj=1,ue=te=te|" + UcsimHex(kEp0In) + ";" +
           Int2Check(true) + ";" + (late ? PrintFlags(kStopTag) : UcsimStep(budget));
}

// The script of the EP0CS read that comes while an OUT stage is armed: the host's data comes
// in, EP0BCL counts it, BUSY clears.
std::string OutDataScript(std::span<const std::uint8_t> data, unsigned budget = kRequestBudget) {
    // Through the "usb" address space: s51 reads back what it sets, which would trip the EP0BUF
    // read breakpoint.
    std::string set = "set m usb " + UcsimHex(kEp0Buffer - kCpucs);
    for (const std::uint8_t byte : data) {
        set += " " + std::to_string(byte);
    }
    return (data.empty() ? "" : set + ";") + "let ul=" + std::to_string(data.size()) +
           ",uc=uc&~2,ta=0,tb=1,ue=te=te|" + UcsimHex(kEp0Out) + ";let /X " +
           UcsimHex(kOutDataTag << 24) + ";" + Int2Check(true) + ";" + UcsimStep(budget);
}

// s51 counts clock ticks, 12 a machine cycle of the classic 8051 it runs.
std::string PrintCycles() {
    return "let /X " + UcsimHex(kCyclesTag << 24) + "+((sim_ticks/12)&" +
           UcsimHex(kEngineCyclesModulo - 1) + ")";
}

// An I2C access stops the run, for the host to play the controller (i2c_controller.h). What the
// access wrote (or read) is in the register once the instruction is through.
std::string I2cStop(I2cAccess access, const char* registerVariable) {
    return "let /X " + UcsimHex(kI2cTag << 24) + "+" +
           UcsimHex(static_cast<unsigned>(access) << 22) + "+(((uk>>3)&3)<<20)+((ut&15)<<16)+" +
           registerVariable + ";let /X " + UcsimHex(kI2cCyclesTag << 24) + "+((sim_ticks/12)&" +
           UcsimHex(kEngineCyclesModulo - 1) + ")";
}

std::string UsbCsTrace() {
    return TraceWrite(kUsbCs, "us") + ";let /X " + UcsimHex(kFlagsAtUsbCsTag << 24) +
           "+uk*65536+ti*256+te;" + PrintCycles();
}

std::string UsbCsScript(unsigned budget) {
    return UsbCsTrace() + ";let tu=us;" + UcsimStep(budget);
}

// DISCON released: once the board is back on the bus (after the flags it found were traced),
// the host resets the bus at high speed and the frames start, as it enumerates a new device.
std::string ReconnectScript(unsigned budget) {
    return UsbCsTrace() + ";let ui=ti=ti|((tu&" + UcsimHex(kDiscon) + ")?" +
           UcsimHex(kFlagsAtEnumeration) + ":0),tu=us;" + Int2Check(true) + ";" + UcsimStep(budget);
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

// One of the engine's breakpoints: where it stops (what "break" takes: the event, its
// condition) and the script it runs there.
struct EngineBreakpoint {
    std::string where;
    std::string script;
};

// The engine's breakpoints, s51's numbers from 1 in order (kFirstReturnBreakpoint follows them).
// budget: the instructions a script that runs on gives the run (s51 starts a step of that many
// anew).
std::vector<EngineBreakpoint> EngineBreakpoints(unsigned budget) {
    const std::string step = ";" + UcsimStep(budget);
    const std::string check = ";" + Int2Check(false) + step;
    const std::string raise = ";" + Int2Check(true) + step;
    // HSNAK cleared for a request whose IN stage is not armed yet: the status stage waits for
    // the data, and the request ends when it is armed.
    const std::string inStageToCome = "tk&&!tj&&((ACC&0x81)==0x80)";
    std::vector<EngineBreakpoint> breakpoints = {
        // 1: USBIRQ, write 1 to clear; in a bus reset, taking URES ends the run.
        {"xram w " + UcsimHex(kUsbIrq),
         TraceWrite(kUsbIrq, "ui") + "+0*(td=td|tr);let ui=ti=ti&~ui" + raise},
        // 2: EPIRQ, write 1 to clear.
        {"xram w " + UcsimHex(kEpIrq), TraceWrite(kEpIrq, "ue") + ";let ue=te=te&~ue" + raise},
        // 3 and 4: the IN stage's byte count, the low byte arming it.
        {"xram w " + UcsimHex(kEp0Bch), TraceWrite(kEp0Bch, "uh") + step},
        {"xram w " + UcsimHex(kEp0Bcl) + " 1 if (!tw)", ArmingScript(0, false, false, budget)},
        // 5: EP0CS ends the request, and the run with it.
        {"xram w " + UcsimHex(kEp0Cs) + " 1 if (!(" + inStageToCome + "))",
         TraceWrite(kEp0Cs, "uc") + ";let ui=ti=ti|((uc&1)?0:" + UcsimHex(kEp0Ack) + ");" +
             PrintFlags(kStopTag)},
        // 6: USBCS, with CPUCS, the flags pending and the cycle count at the time.
        {"xram w " + UcsimHex(kUsbCs) + " 1 if (ACC&" + UcsimHex(kDiscon) + ")",
         UsbCsScript(budget)},
        // 7: the poll that ends the start-up, or a bus reset once URES is taken.
        {"xram r " + UcsimHex(kUsbIrq) + " 1 if (td)", PrintFlags(kStopTag)},
        // 8: the first poll of a run, where the last request's tail ends.
        {"xram r " + UcsimHex(kUsbIrq) + " 1 if (tp)",
         "let /X " + UcsimHex(kPollTag << 24) + "+0*(tp=0)" + step},
        // 9: the firmware looks at BUSY while an OUT stage is armed: the data comes.
        {"xram r " + UcsimHex(kEp0Cs) + " 1 if (ta)", OutDataScript({}, budget)},
        // 10: EP0BUF read while an OUT stage is armed (too early) or in it.
        {"xram r " + UcsimHex(kEp0Buffer) + " 1 if (ta|tb)",
         "let /X " + UcsimHex(kBufferReadTag << 24) + "+ta;let tb=0" + step},
        // 11: HSNAK before the IN stage is armed: the run goes on to the arming.
        {"xram w " + UcsimHex(kEp0Cs) + " 1 if (" + inStageToCome + ")",
         TraceWrite(kEp0Cs, "uc") + ";let tw=1" + step},
        // 12: the arming that ends such a request.
        {"xram w " + UcsimHex(kEp0Bcl) + " 1 if (tw)", ArmingScript(0, false, true)},
        // 13 and 14: SUDPTRL, the core sending a descriptor itself; 15: SUDPTRH.
        {"xram w " + UcsimHex(kSudPtrL) + " 1 if (!tw)", PointerScript(false, budget)},
        {"xram w " + UcsimHex(kSudPtrL) + " 1 if (tw)", PointerScript(true, budget)},
        {"xram w " + UcsimHex(kSudPtrH), TraceWrite(kSudPtrH, "uq") + step},
        // 16 to 23: what the USB interrupt depends on: its enables, USBINT (and INT2CLR, which
        // clears it), EA and EUSB, as bytes and as bits.
        {"xram w " + UcsimHex(kUsbIe), Int2Check(true) + step},
        {"xram w " + UcsimHex(kEpIe), Int2Check(true) + step},
        {"sfr w " + UcsimHex(kSfrExif), Int2Check(false) + step},
        {"sfr w " + UcsimHex(kSfrInt2Clr), "let ux=ux&" + UcsimHex(0xFF & ~kExifUsbInt) + check},
        {"sfr w " + UcsimHex(kSfrIe), Int2Check(false) + step},
        {"bits w 0xaf", Int2Check(false) + step},
        {"sfr w " + UcsimHex(kSfrEie), Int2Check(false) + step},
        {"bits w " + UcsimHex(kSfrEie), Int2Check(false) + step},
        // 24: USBCS written with DISCON clear: the board back on the bus.
        {"xram w " + UcsimHex(kUsbCs) + " 1 if (!(ACC&" + UcsimHex(kDiscon) + "))",
         ReconnectScript(budget)},
    };
    // 25 on: every write of a port's data register or output enables, with the value written as
    // the register holds it.
    // (With the cycle count: when the lines take their levels.)
    for (const unsigned address : kEnginePortRegisters) {
        breakpoints.push_back(
            {"sfr w " + UcsimHex(address),
             TraceWrite(address, ("ps[" + UcsimHex(address - 0x80) + "]").c_str()) + ";" +
                 PrintCycles() + step});
    }
    // Then the I2C controller's: its accesses, and the change of I2CS to come, which the first
    // read of I2CS at or after its cycle makes (the comparison modulo the cycle count's range).
    const std::vector<EngineBreakpoint> i2c = {
        {"xram w " + UcsimHex(kI2csAddress), I2cStop(I2cAccess::WriteI2cs, "ub")},
        {"xram w " + UcsimHex(kI2datAddress), I2cStop(I2cAccess::WriteI2dat, "ud")},
        {"xram r " + UcsimHex(kI2datAddress), I2cStop(I2cAccess::ReadI2dat, "ud")},
        {"xram r " + UcsimHex(kI2csAddress) + " 1 if (ia&&((((sim_ticks/12)-iw)&" +
             UcsimHex(kEngineCyclesModulo - 1) + ")<" + UcsimHex(kEngineCyclesModulo / 2) + "))",
         "let ub=iv,ia=0" + step},
    };
    static_assert(kEngineI2cBreakpoints == 4);
    breakpoints.insert(breakpoints.end(), i2c.begin(), i2c.end());
    return breakpoints;
}

// Whether breakpoint number's script is set anew for each request (to its data stage).
bool SetForEachRequest(int number) {
    return number == kArmingBreakpoint || number == kLateArmingBreakpoint ||
           number == kOutDataBreakpoint;
}

}  // namespace

std::string EngineLoadCommands(unsigned address, std::span<const std::uint8_t> bytes) {
    std::string commands;
    for (std::size_t at = 0; at < bytes.size(); at += kBytesASetCommand) {
        const auto count = std::min(kBytesASetCommand, bytes.size() - at);
        commands +=
            UcsimSetXram(address + static_cast<unsigned>(at), bytes.subspan(at, count)) + "\n";
    }
    return commands;
}

std::string EnginePrepareCommands() {
    // On the chip the first 16 KB are one RAM for program and data: ucsim's external data memory
    // there is made its code memory. The 8 KB parts' missing RAM is filled with the pattern
    // first, so that an image lands on it where it reaches there.
    std::string commands = UcsimLines({
        "memory create addressdecoder xram 0 " + UcsimHex(kChipRamEnd - 1) + " rom_chip 0",
        "fill xram " + UcsimHex(kNoRamFirst) + " " + UcsimHex(kNoRamEnd - 1) + " " +
            UcsimHex(kNoRamPattern),
        "memory create addressspace usb 0 0x200",
        "memory create addressdecoder usb 0 0x1ff xram_chip " + UcsimHex(kCpucs),
        "var uk usb 0",
        "var ui usb " + UcsimHex(kUsbIrq - kCpucs),
        "var ue usb " + UcsimHex(kEpIrq - kCpucs),
        "var us usb " + UcsimHex(kUsbCs - kCpucs),
        "var uh usb " + UcsimHex(kEp0Bch - kCpucs),
        "var ul usb " + UcsimHex(kEp0Bcl - kCpucs),
        "var uc usb " + UcsimHex(kEp0Cs - kCpucs),
        "var uv usb " + UcsimHex(kUsbIe - kCpucs),
        "var uw usb " + UcsimHex(kEpIe - kCpucs),
        "var uy usb " + UcsimHex(kIntSetup - kCpucs),
        "var uz usb " + UcsimHex(kInt2Ivec - kCpucs),
        "var uq usb " + UcsimHex(kSudPtrH - kCpucs),
        "var ur usb " + UcsimHex(kSudPtrL - kCpucs),
        "var ti",
        "var te",
        "var td",
        "var tp",
        "var ta",
        "var tb",
        "var tr",
        "var tq",
        "var tg",
        "var tv",
        "var ts",
        "var tn",
        "var tu",
        "var tk",
        "var tj",
        "var tw",
        "var tx sfr " + UcsimHex(kSfrSp),
        "var ub usb " + UcsimHex(kI2csAddress - kCpucs),
        "var ud usb " + UcsimHex(kI2datAddress - kCpucs),
        "var ut usb " + UcsimHex(kI2ctlAddress - kCpucs),
        "var ia",
        "var iw",
        "var iv",
        // The SFRs' own memory, without breakpoints: s51's port SFRs read as latch AND pins,
        // and a script's write through "sfr" would trip the breakpoint there at the next
        // instruction and run that one's script on top. EXIF, as the engine sets and clears
        // USBINT, goes through it.
        "memory create addressspace ps 0 0x80",
        "memory create addressdecoder ps 0 0x7f sfr_chip 0",
        "var ux ps " + UcsimHex(kSfrExif - 0x80),
    });
    // Until the loader's write of CPUCS has been answered, a script runs on only as long as the
    // hand-over: that write waits for the run (EngineScriptBudgetCommands lengthens it after).
    int number = 0;
    for (const EngineBreakpoint& breakpoint : EngineBreakpoints(kEngineHandOverCycles)) {
        commands += "break " + breakpoint.where + "\n" + "commands " + std::to_string(++number) +
                    " " + breakpoint.script + "\n";
    }
    return commands;
}

std::string EngineScriptBudgetCommands(const ReturnBreakpoints& placed) {
    std::string commands;
    int number = 0;
    for (const EngineBreakpoint& breakpoint : EngineBreakpoints(kRequestBudget)) {
        if (!SetForEachRequest(++number)) {
            commands += "commands " + std::to_string(number) + " " + breakpoint.script + "\n";
        }
    }
    for (unsigned returning = kFirstReturnBreakpoint; returning < placed.nextNumber; ++returning) {
        commands +=
            "commands " + std::to_string(returning) + " " + ReturnScript(kRequestBudget) + "\n";
    }
    return commands;
}

std::string EngineReturnBreakpoints(unsigned address, std::span<const std::uint8_t> bytes,
                                    ReturnBreakpoints& placed) {
    std::string commands;
    placed.at.resize(kChipRamEnd);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != kRetiOpcode || address + at >= kChipRamEnd || placed.at[address + at]) {
            continue;
        }
        placed.at[address + at] = true;
        // The byte may be an operand or data: an instruction fetched there is a RETI all the
        // same, and only one with the stack where the USB interrupt's entry left it counts.
        const std::string here = UcsimHex(address + static_cast<unsigned>(at));
        // (s51 takes no brackets in a condition: tx is SP.)
        commands += "break " + here + " 1 if (tv&&(tx==ts))\n";
        commands += "commands " + std::to_string(placed.nextNumber++) + " " +
                    ReturnScript(kEngineHandOverCycles) + "\n";
    }
    return commands;
}

std::string EngineReleaseCommands(std::uint8_t i2cs) {
    const std::uint8_t afterLoad[] = {
        0x02,  // CPUCS: 12 MHz, clock output on
        0xEE,  // IFCONFIG: the GPIF, its state on PE0-2 (GSTATE), IFCLK driven at 48 MHz
    };
    const std::uint8_t portConfigAfterLoad[] = {0x03, 0xFF, 0xFF};  // PORTACFG, PORTCCFG, PORTECFG
    // Through the "usb" address space, which has no breakpoints: the registers are the
    // loader's, not writes of the firmware's.
    const auto set = [](unsigned address, std::span<const std::uint8_t> bytes) {
        std::string command = "set m usb " + UcsimHex(address - kCpucs);
        for (const std::uint8_t byte : bytes) {
            command += " " + std::to_string(byte);
        }
        return command;
    };
    return UcsimLines({
        "fill usb 0 " + UcsimHex(kRegistersEnd - kCpucs - 1) + " 0",
        set(kCpucs, afterLoad),
        set(kPortACfg, portConfigAfterLoad),
        set(kEp0Bcl, std::array<std::uint8_t, 1>{kEp0BufferSize}),
        set(kSetupData, kLoaderLastSetup),
        "fill usb " + UcsimHex(kEp0Buffer - kCpucs) + " " +
            UcsimHex(kEp0Buffer + kEp0BufferSize - 1 - kCpucs) + " 0xa5",
        set(kUsbCs, std::array<std::uint8_t, 1>{kEngineUsbCsAfterLoad}),
        set(kI2csAddress, std::array<std::uint8_t, 1>{i2cs}),
        "let ui=ti=" + UcsimHex(kEngineUsbIrqAfterLoad) + ",ue=te=" + UcsimHex(kEpIrqAfterLoad) +
            ",td=1,tu=" + UcsimHex(kEngineUsbCsAfterLoad) + ",tv=0,tn=0,tk=0,tj=0,tw=0,ia=0",
        UcsimStep(kEngineHandOverCycles),
    });
}

std::uint8_t EngineUsbCsAfterBoot(std::uint8_t config) {
    return static_cast<std::uint8_t>(
        kRenum | ((config & BOOT_CONFIG_DISCON) != 0 ? kDiscon : kEngineUsbCsAfterLoad));
}

std::string EngineBootCommands(std::uint8_t i2cs, std::uint8_t config) {
    const std::uint8_t usbcs = EngineUsbCsAfterBoot(config);
    const auto set = [](unsigned address, std::uint8_t byte) {
        return "set m usb " + UcsimHex(address - kCpucs) + " " + std::to_string(byte);
    };
    return UcsimLines({
        "fill usb 0 " + UcsimHex(kRegistersEnd - kCpucs - 1) + " 0",
        set(kCpucs, 0x02),  // 12 MHz, clock output on: the reset value
        set(kIfconfig, 0x80),
        set(kUsbCs, usbcs),
        set(kI2csAddress, i2cs),
        set(kI2ctlAddress, static_cast<std::uint8_t>(config & BOOT_CONFIG_400KHZ)),
        "let ui=ti=0,ue=te=0,td=1,tu=" + UcsimHex(usbcs) + ",tv=0,tn=0,tk=0,tj=0,tw=0,ia=0",
        UcsimStep(kEngineHandOverCycles),
    });
}

std::string EngineStartUpCommands(const FirmwareImage& image, ReturnBreakpoints& placed,
                                  std::uint8_t i2cs, std::optional<std::uint8_t> bootConfig) {
    FirmwareImage program;  // into the RAM that holds program and data
    std::string dataRam;    // the rest, into the data RAM at 0xE000
    for (const FirmwareImage::Segment& segment : image.segments) {
        if (segment.address < kChipRamEnd) {
            program.segments.push_back(segment);
        } else {
            dataRam += EngineLoadCommands(segment.address, segment.bytes);
        }
    }
    std::string returns;
    for (const FirmwareImage::Segment& segment : program.segments) {
        returns += EngineReturnBreakpoints(segment.address, segment.bytes, placed);
    }
    return EnginePrepareCommands() + "download\n" + program.ToIntelHex() + dataRam + returns +
           (bootConfig ? EngineBootCommands(i2cs, *bootConfig) : EngineReleaseCommands(i2cs));
}

std::string EngineStartUpRestCommands(unsigned instructions) {
    return UcsimStep(instructions) + "\n";
}

std::string EngineAskCyclesCommands() { return PrintCycles() + "\n"; }

std::optional<unsigned> ParseEngineCycles(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto value = TraceLine(line); value && *value >> 24 == kCyclesTag) {
            return *value & (kEngineCyclesModulo - 1);
        }
    }
    return std::nullopt;
}

unsigned EngineInStageBytes(const SetupPacket& setup) {
    const bool hasInStage = setup.ToHost() && setup.length > 0;
    return hasInStage ? std::min<unsigned>(setup.length, kEp0BufferSize) : 0;
}

std::string EngineRequestCommands(const SetupPacket& setup, std::span<const std::uint8_t> dataOut,
                                  std::string& armingScript) {
    const bool hasOutStage = !setup.ToHost() && setup.length > 0;
    // Each arming stops, for the host to hand its packet over: the data stage's first, the next
    // one of a longer one, none once the data stage is over (a firmware that arms EP0 again
    // then waits for nothing, as on a bus).
    const bool packets = hasOutStage;
    std::string commands;
    const std::string arming =
        ArmingScript(EngineInStageBytes(setup), hasOutStage, false, kRequestBudget, packets);
    if (arming != armingScript) {
        commands += "commands " + std::to_string(kArmingBreakpoint) + " " + arming + "\n" +
                    "commands " + std::to_string(kLateArmingBreakpoint) + " " +
                    ArmingScript(EngineInStageBytes(setup), hasOutStage, true) + "\n";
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
    // The SETUP packet clears a stall, sets HSNAK and raises SUTOK and SUDAV; a frame at least
    // has begun since the last request.
    return commands + UcsimLines({UcsimSetXram(kSetupData, bytes),
                                  "let uc=" + std::to_string(kHsnak) + ",ui=ti=ti|" +
                                      UcsimHex(kSudav | kSutok | kSof) +
                                      ",td=0,tp=1,tr=0,ta=0,tb=0,tn=0,tj=0,tw=0,tk=" +
                                      std::to_string(EngineInStageBytes(setup) > 0 ? 1 : 0),
                                  RaisedAndRun(kRequestBudget)});
}

std::string EngineRunOnCommands() { return UcsimStep(kRequestBudget) + "\n"; }

bool ParseEngineOutArmedStop(const std::string& output) {
    std::optional<unsigned> last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto value = TraceLine(line)) {
            last = *value >> 24;
        }
    }
    return last == kOutArmedTag;
}

std::string EngineOutPacketCommands(std::span<const std::uint8_t> packet, bool comes) {
    return "commands " + std::to_string(kOutDataBreakpoint) + " " +
           (comes ? OutDataScript(packet) : "let ta=0;" + UcsimStep(kRequestBudget)) + "\n" +
           UcsimStep(kRequestBudget) + "\n";
}

std::optional<I2cEvent> ParseEngineI2cStop(const std::string& output) {
    // Plain values and flags: GCC 12 takes optionals here for uninitialised when optimising.
    unsigned access = 0;
    bool accessSeen = false;
    unsigned cycles = 0;
    bool cyclesSeen = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto value = TraceLine(line);
        if (!value) {
            continue;
        }
        const unsigned tag = *value >> 24;
        if (tag == kI2cTag) {
            access = *value & 0xFFFFFF;
            accessSeen = true;
            cyclesSeen = false;
        } else if (tag == kI2cCyclesTag && accessSeen) {
            cycles = *value & (kEngineCyclesModulo - 1);
            cyclesSeen = true;
        } else {
            accessSeen = false;  // a later trace: the run went on after the access
            cyclesSeen = false;
        }
    }
    if (!accessSeen || !cyclesSeen) {
        return std::nullopt;
    }
    I2cEvent event;
    event.access = static_cast<I2cAccess>(access >> 22 & 3);
    event.clock = static_cast<std::uint8_t>(access >> 20 & 3);
    event.i2ctl = static_cast<std::uint8_t>(access >> 16 & 0xF);
    event.value = static_cast<std::uint8_t>(access & 0xFF);
    event.cycles = cycles;
    return event;
}

std::string EngineI2cCommands(const I2cOutcome& outcome, unsigned instructions, bool handOver) {
    std::string commands;
    if (handOver) {
        // The change's breakpoint is the engine's last.
        commands += "commands " + std::to_string(kFirstReturnBreakpoint - 1) + " let ub=iv,ia=0" +
                    (instructions > 0 ? ";" + UcsimStep(instructions) : std::string()) + "\n";
    }
    commands += "set m usb " + UcsimHex(kI2csAddress - kCpucs) + " " +
                std::to_string(outcome.i2cs) + " " + std::to_string(outcome.i2dat) + "\n";
    commands += outcome.later ? "let ia=1,iw=" + std::to_string(outcome.laterAt) +
                                    ",iv=" + std::to_string(*outcome.later) + "\n"
                              : std::string("let ia=0\n");
    if (instructions > 0) {
        commands += UcsimStep(instructions) + "\n";
    }
    return commands;
}

std::string EngineBusResetCommands() {
    // tr stays set until the next run: a command sent behind a run may be taken while it runs.
    return UcsimLines({"let ui=ti=ti|" + UcsimHex(kUres | kHsGrant) + ",tr=1,td=0,tp=1,tn=0",
                       RaisedAndRun(kResetBudget)});
}

std::string EngineSuspendCommands() {
    return UcsimLines(
        {"let ui=ti=ti|" + UcsimHex(kSusp) + ",td=0,tp=0,tr=0,tn=0", RaisedAndRun(kResetBudget)});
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
            } else if (tag == kInt2EntryTag && (*value & 0x100) != 0) {
                trace.events.push_back(Event(EngineEventKind::Int2Entry, kInt2Vector,
                                             static_cast<std::uint8_t>(*value & 0xFF)));
                if (!polled) {
                    // An interrupt-driven firmware's wait for the host is its interrupt.
                    polled = true;
                    trace.beforePoll = trace.events.size() - 1;
                }
            } else if (tag == kInt2ReturnTag) {
                trace.events.push_back(
                    Event(EngineEventKind::Int2Return, kInt2Vector,
                          static_cast<std::uint8_t>((*value >> 8 & 1) << 1 | (*value & 1))));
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
