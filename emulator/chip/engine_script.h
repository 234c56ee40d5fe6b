// How the chip's USB engine is played in s51, and what the run tells of it.
//
// ucsim models a plain 8051 whose registers are plain memory, so every engine register the rules
// concern (usb_engine_rules.h) has a write breakpoint whose script prints the value written (a
// trace line "0x1AAAAVV": address AAAA, value VV), applies the register's rule (USBIRQ and
// EPIRQ: write 1 to clear) and runs on. The write of EP0CS that ends a request stops the run
// ("0x2IIEE", with USBIRQ and EPIRQ): a host may send the next SETUP packet as soon as the status
// stage is over, and here always does, so the next request's packet and its SUDAV are in place
// before the firmware runs another instruction. What the firmware still does for the last
// request (its tail) is the start of the next run, up to its first read of USBIRQ, its poll
// ("0x6000000"), or, for a firmware driven by the USB interrupt, its entry into it. The start-up
// and a bus reset stop at the poll instead. The host reads the trace and judges it by the rules.
// A script that runs on starts a step of its own (s51 keeps no count across it): the length of
// that step is the budget of the phase, the hand-over's until the loader's write of CPUCS has
// been answered, a request's after.
//
// s51's variables have two letters:
//   uk ui ue us uh ul uc  CPUCS, USBIRQ, EPIRQ, USBCS, EP0BCH, EP0BCL, EP0CS, reached through
//                         the "usb" address space, which maps the same memory without
//                         breakpoints
//   ti te              USBIRQ and EPIRQ as the chip holds them
//   td                 stop at the next poll (the start-up, or a bus reset once URES is taken)
//   tp                 the next poll is to be marked in the trace
//   tr                 a bus reset is running
//   uv uw uy uz uq ur  USBIE, EPIE, INTSETUP, INT2IVEC, SUDPTRH, SUDPTRL, the same way
//   ta tb              an OUT data stage is armed and has not come yet; it has come and EP0BUF
//                      has not been read since
//   tk tj tw           the request has an IN stage; it is armed; HSNAK came before it
//   tu                 USBCS as last written: a reconnect clears the DISCON it had
//   tq tg              the USB interrupt's requests pending and enabled; whether it enters now
//   tv ts tn           it is in service; SP after its entry; its entries in this run
//   tx                 SP, for conditions (which take no brackets)
//   ux                 EXIF, reached through the "ps" address space (the SFRs' own memory),
//                      without breakpoints
//   ub ud ut           I2CS, I2DAT, I2CTL through the "usb" address space
//   ia iw iv           a change of I2CS is to come (i2c_controller.h): at cycle iw, to iv
//
// The I2C controller is played from the host (i2c_controller.h): each write of I2CS or I2DAT and
// each read of I2DAT stops the run with its trace lines ("0xBKCTTVV": K the access, C CPUCS's
// clock, T I2CTL, VV the value; "0xCCCCCCC", the cycles), and the run goes on once the host has
// set the registers (EngineI2cCommands). A read of I2CS at or after cycle iw sets I2CS to iv in
// s51 itself, so the firmware's waits for DONE and STOP cost no stop each.
//
// A breakpoint's condition is weighed before the write it catches takes effect, so a register
// read there shows the value before it: a condition on the value written reads ACC, which every
// MOVX to external data memory writes from.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/firmware_image.h"
#include "emulator/model/setup_packet.h"
#include "protocol/state_layout.h"

enum class EngineEventKind {
    Write,       // the firmware wrote a register
    OutDataIn,   // the host's data stage to the board came into EP0BUF, and BUSY cleared
    BufferRead,  // the firmware read EP0BUF while an OUT data stage was armed or in it
    Int2Entry,   // the USB interrupt entered; value: INT2IVEC
    // The USB interrupt's handler returned; value: 2 if USBINT was still set, 1 if a request
    // enabled in USBIE or EPIE was still pending.
    Int2Return,
};

// The port registers whose writes a run traces (as EngineEventKind::Write), SFR addresses: the
// data registers IOA to IOE, then the output enables OEA to OEE.
inline constexpr unsigned kEnginePortRegisters[] = {0x80, 0x90, 0xA0, 0xB0, 0xB1,
                                                    0xB2, 0xB3, 0xB4, 0xB5, 0xB6};

// What the firmware did to the engine (and to the ports), and what the engine did, in the order
// of the run.
struct EngineEvent {
    EngineEventKind kind = EngineEventKind::Write;
    unsigned address = 0;  // Write: the register (an SFR's address is below 0x100)
    // Write: the value written; BufferRead: 1 if the data had not come yet (BUSY set).
    std::uint8_t value = 0;
    std::vector<std::uint8_t> armed;  // EP0BCL: the EP0BUF bytes read as it was written
    unsigned flags = 0;               // USBCS: USBIRQ << 8 | EPIRQ at the write
    std::uint8_t cpucs = 0;           // USBCS: CPUCS (the CPU's clock) at the write
    // USBCS and the ports' registers: machine cycles of the classic 8051 since reset, modulo
    // kEngineCyclesModulo.
    unsigned cycles = 0;
};

// What the cycle count of a write is taken modulo: no span between two writes that matters
// comes near it (16.7 million cycles, over 5 s).
inline constexpr unsigned kEngineCyclesModulo = 1U << 24;

struct EngineTrace {
    std::vector<EngineEvent> events;
    // How many of the events came before the firmware's first poll: the tail of the last
    // request. All of them if it never polled.
    std::size_t beforePoll = 0;
    // The run stopped where the firmware waits for the host: the end of a request, or (in the
    // start-up and a bus reset) its poll.
    bool waitsForHost = false;
    std::optional<unsigned> flags;  // USBIRQ << 8 | EPIRQ once the run stopped
    std::string output;             // everything s51 printed
};

// Where the 8 KB parts that share the chip's IDs have no RAM (from the end of theirs to the
// engine's registers), and the pattern the simulated chip fills it with, so that a write there
// shows.
inline constexpr unsigned kNoRamFirst = STATE_RAM_END;
inline constexpr unsigned kNoRamEnd = 0xE000;
inline constexpr unsigned kNoRamPattern = 0x5A;

// The registers as a loader leaves them.
inline constexpr std::uint8_t kEngineUsbIrqAfterLoad = 0x77;  // SUDAV, SOF, SUTOK, URES, ...
inline constexpr std::uint8_t kEngineUsbCsAfterLoad = 0x80;   // high speed

// Machine cycles (the classic 8051's) the start-up may take to its first look for a request (the
// disconnect is held for about 886,000). s51 steps in instructions, and a breakpoint's script
// that runs on starts a step of its own, a request's budget long: the start-up is run on until
// this many cycles have gone.
inline constexpr unsigned kEngineStartUpBudget = 2'000'000;

// How long the loader's last request, the write of CPUCS that lets the CPU run, may take to end
// once the CPU runs: 2 ms, in cycles of the chip's at 12 MHz.
inline constexpr unsigned kEngineHandOverCycles = 6'000;

// The chip with its CPU held: the memory map and the engine's breakpoints (their scripts
// running on for the hand-over's length), before a loader writes the RAM.
std::string EnginePrepareCommands();
// Whether a run stopped where the firmware armed EP0 for a packet of a data stage to the board
// (each arming stops so: the script of the next BUSY read carries one packet only).
bool ParseEngineOutArmedStop(const std::string& output);
// The next packet handed over, to come in at the firmware's next look at BUSY, and the run on;
// comes false: the data stage is over, and no packet comes however long the firmware waits.
std::string EngineOutPacketCommands(std::span<const std::uint8_t> packet, bool comes);
// The I2C access a run stopped at (the last one its output shows), if it stopped at one.
struct I2cEvent;
std::optional<I2cEvent> ParseEngineI2cStop(const std::string& output);
struct I2cOutcome;
// The registers as the controller left them, the change to come, and then the run on for this
// many instructions (none: the run stays stopped). In the hand-over (handOver), the change's
// script runs on for no more than that either, so that the hand-over's run stays as long as it
// is meant to.
std::string EngineI2cCommands(const I2cOutcome& outcome, unsigned instructions, bool handOver);
// A loader's write of the chip's RAM (kChipRamEnd and below, or the data RAM at 0xE000).
std::string EngineLoadCommands(unsigned address, std::span<const std::uint8_t> bytes);
// The CPU let run: the registers as a loader leaves them (I2CS as i2cs), and the first part of
// the run from reset: at least kEngineHandOverCycles (or on to the firmware's first look for a
// request, if it leaves the bus before that).
std::string EngineReleaseCommands(std::uint8_t i2cs);
// Or as the boot ROM lets it run once it has loaded a C2 image from the EEPROM (boot_image.h):
// the registers as at power-up, RENUM set (endpoint 0 is the firmware's), DISCON and I2CTL's
// 400KHZ as the config byte says, no request of a loader's anywhere.
std::string EngineBootCommands(std::uint8_t i2cs, std::uint8_t config);
// All three at once, for an image loaded whole: prepared, the image, released (or booted, with
// the config byte bootConfig).
struct ReturnBreakpoints;
std::string EngineStartUpCommands(const FirmwareImage& image, ReturnBreakpoints& placed,
                                  std::uint8_t i2cs,
                                  std::optional<std::uint8_t> bootConfig = std::nullopt);
// USBCS as the boot ROM leaves it after a C2 image with this config byte.
std::uint8_t EngineUsbCsAfterBoot(std::uint8_t config);
// The rest of the start-up: the run on to the firmware's first look for a request, or for at
// most this many instructions.
std::string EngineStartUpRestCommands(unsigned instructions);
// Prints the machine cycles run since reset (modulo kEngineCyclesModulo), which
// ParseEngineCycles reads.
std::string EngineAskCyclesCommands();
std::optional<unsigned> ParseEngineCycles(const std::string& output);
// How many EP0BUF bytes the engine reads when the firmware arms the request's IN stage.
unsigned EngineInStageBytes(const SetupPacket& setup);
// A SETUP packet handed over: in SETUPDAT with SUDAV raised, HSNAK set; then the run through the
// last request's tail and this one's answer, to its end. dataOut: the data stage to the board,
// which comes into EP0BUF once the firmware has armed EP0 (EP0BCL) and looks at BUSY (reads
// EP0CS). armingScript: the script the EP0BCL breakpoint has, set anew only when this request
// needs another.
std::string EngineRequestCommands(const SetupPacket& setup, std::span<const std::uint8_t> dataOut,
                                  std::string& armingScript);
// The breakpoints placed so far that find the USB interrupt's handler returning, numbered on
// from the engine's own.
inline constexpr unsigned kEngineI2cBreakpoints = 4;
inline constexpr unsigned kFirstReturnBreakpoint =
    25 + std::size(kEnginePortRegisters) + kEngineI2cBreakpoints;
struct ReturnBreakpoints {
    std::vector<bool> at;                          // by address
    unsigned nextNumber = kFirstReturnBreakpoint;  // s51's number for the next one
};
// One on each byte of the code loaded at address that may be a RETI and has none yet.
std::string EngineReturnBreakpoints(unsigned address, std::span<const std::uint8_t> bytes,
                                    ReturnBreakpoints& placed);
// Once the loader's write of CPUCS has been answered: every script that runs on gives the run
// a request's budget, where until then it gave the hand-over's.
std::string EngineScriptBudgetCommands(const ReturnBreakpoints& placed);
// The host suspends the bus: SUSP raised, and the run for a while.
std::string EngineSuspendCommands();
// The run of a request on after a stop the chip would not have made.
std::string EngineRunOnCommands();
// The instructions a request's run goes on for after a stop (or a script that runs on).
inline constexpr unsigned kEngineRequestBudget = 20'000;
// URES raised, and the run until the firmware has taken it (or for a while).
std::string EngineBusResetCommands();
// For a run that did not stop at the poll: prints the flags all the same.
std::string EngineAskFlagsCommands();

// The trace of a run's output; armedBytes: EngineInStageBytes of the run's request.
EngineTrace ParseEngineTrace(std::string output, unsigned armedBytes);
