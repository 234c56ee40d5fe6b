#include "emulator/chip/simulated_chip.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "emulator/chip/chip_time.h"
#include "emulator/chip/request_judge.h"
#include "emulator/chip/ucsim_console.h"
#include "emulator/chip/usb_engine_registers.h"
#include "emulator/chip/usb_engine_rules.h"
#include "protocol/eeprom_protocol.h"
#include "protocol/state_layout.h"
#include "text/hex_format.h"

using namespace usb_engine;

namespace {

constexpr unsigned kStateSize = STATE_SIZE;

// How many writes of EP0CS that the chip ignores one request's run goes on after.
constexpr unsigned kMostIgnoredEp0CsWrites = 8;

// How many accesses of the I2C controller one run goes on after: a request's write of 1,023
// bytes to the EEPROM takes about 9,000 (its pages, their bytes, the polls of their write
// cycles); a firmware still at it after this many is stuck in a loop with the bus.
constexpr unsigned kMostI2cStops = 200'000;

bool EndsWithIgnoredWrite(const EngineTrace& trace) {
    if (!trace.waitsForHost || trace.events.empty()) {
        return false;
    }
    const EngineEvent& last = trace.events.back();
    return last.kind == EngineEventKind::Write && last.address == kEp0Cs &&
           (last.value & (kHsnak | kStall)) == 0;
}

// A host sees a device leave only if it stays off the bus this long.
constexpr unsigned kShortestDisconnectUs = 10'000;
// The loader's last request may take this long to end once the CPU runs.
constexpr unsigned kHandOverUs = 2'000;
static_assert(ChipMicrosecondsAtLeast(kEngineHandOverCycles, 0) >= kHandOverUs,
              "the first part of the start-up runs the whole hand-over");

// How long s51 may take over one run of the start-up before it counts as hung. The start-up runs
// up to kEngineStartUpBudget cycles, the firmware's disconnect among them, and that takes
// seconds where the machine is slow or busy (a guest under TCG on a loaded machine); a request's
// run keeps UcsimProcess's bound. The budget, not this bound, ends a firmware that never looks
// for a request: this one only catches s51 itself stuck.
constexpr std::chrono::seconds kStartUpBound(30);

std::string Byte(unsigned value) { return FormatHex(value, 2); }

FirmwareState StateOf(const std::vector<std::uint8_t>& block) {
    FirmwareState state;
    std::copy_n(block.begin() + STATE_LATCHES_OFFSET, STATE_PORT_COUNT, state.latches.begin());
    state.modeWord = static_cast<std::uint16_t>(block[STATE_MODE_WORD_OFFSET] |
                                                block[STATE_MODE_WORD_OFFSET + 1] << 8);
    std::copy_n(block.begin() + STATE_DIRECTIONS_OFFSET, STATE_PORT_COUNT,
                state.directions.begin());
    return state;
}

// What the boot ROM found on the bus at power-up, as I2CS's ID bits show it.
std::uint8_t BootId(const EepromPart* eeprom) {
    if (eeprom == nullptr) {
        return BOARD_EEPROM_BOOT_NONE;
    }
    return eeprom->Kind().addressBytes == 2 ? BOARD_EEPROM_BOOT_TWO_BYTES
                                            : BOARD_EEPROM_BOOT_ONE_BYTE;
}

}  // namespace

SimulatedChip::SimulatedChip(const FirmwareImage& image, const std::string& idleWaitLibrary,
                             StartUp startUp, EepromPart* eeprom,
                             std::optional<std::uint8_t> bootConfig)
    : ucsim_(idleWaitLibrary), i2c_(eeprom, BootId(eeprom)) {
    if (eeprom != nullptr) {
        eeprom->PoweredUp();
    }
    if (bootConfig) {
        // No loader's request to end: the first disconnect hands nothing over. With DISCON clear
        // the board is on the bus from the start, endpoint 0 the firmware's.
        usbirq_ = 0;
        usbcs_ = EngineUsbCsAfterBoot(*bootConfig);
        reenumerated_ = (usbcs_ & kDiscon) == 0;
        handOverJudged_ = true;
    }
    Started(RunTraced(EngineStartUpCommands(image, returnBreakpoints_, i2c_.AtStart(), bootConfig),
                      kStartUpBound),
            startUp);
}

bool SimulatedChip::Suspend() {
    if (!ready_) {
        return false;
    }
    const auto trace = RunTraced(EngineSuspendCommands());
    ready_ = trace.has_value();
    if (trace) {
        for (std::string& broken : JudgeTail(trace->events)) {
            BreakBetweenRequests(std::move(broken));
        }
    }
    return ready_;
}

SimulatedChip::SimulatedChip(const std::string& idleWaitLibrary, EepromPart* eeprom)
    : ucsim_(idleWaitLibrary), i2c_(eeprom, BootId(eeprom)) {
    if (eeprom != nullptr) {
        eeprom->PoweredUp();
    }
    held_ = ucsim_.Run(EnginePrepareCommands(), kStartUpBound).has_value();
}

bool SimulatedChip::Load(unsigned address, std::span<const std::uint8_t> bytes) {
    held_ = held_ &&
            (bytes.empty() || ucsim_
                                  .Run(EngineLoadCommands(address, bytes) +
                                       EngineReturnBreakpoints(address, bytes, returnBreakpoints_))
                                  .has_value());
    return held_;
}

void SimulatedChip::Release(StartUp startUp) {
    if (!held_) {
        return;
    }
    held_ = false;
    Started(RunTraced(EngineReleaseCommands(i2c_.AtStart()), kStartUpBound), startUp);
}

void SimulatedChip::KeepPortWrites(const EngineTrace& trace) {
    for (const EngineEvent& event : trace.events) {
        if (event.kind == EngineEventKind::Write && event.address < 0x100) {
            startUpPortWrites_.push_back(event);
        }
    }
}

void SimulatedChip::Started(const std::optional<EngineTrace>& first, StartUp startUp) {
    started_ = first.has_value();
    if (first) {
        KeepPortWrites(*first);
        for (std::string& broken : JudgeStartUp(first->events)) {
            BreakBetweenRequests(std::move(broken));
        }
    }
    atPollAfterHandOver_ = first && first->waitsForHost;
    if (startUp == StartUp::Whole) {
        FinishStartUp();
    }
}

bool SimulatedChip::TookEndpointZero() const { return reenumerated_ && (usbcs_ & kDiscon) == 0; }

std::string SimulatedChip::WhyNotReady() const {
    if (ready_) {
        return {};
    }
    if (!ucsim_.CannotRun().empty()) {
        return ucsim_.CannotRun() + " (is sdcc-ucsim installed?)";
    }
    if (!started_) {
        return "s51 took no image";
    }
    return "the image did not look for a request within " + std::to_string(kEngineStartUpBudget) +
           " cycles of its start";
}

void SimulatedChip::FinishStartUp() {
    if (!started_ || ready_) {
        return;
    }
    // With the firmware at its poll already, the rest of the start-up runs nothing. A firmware
    // that polls is ready when it looks for a request; one driven by the USB interrupt never
    // does, and is ready once it is back on the bus and has had a request's budget after that.
    bool polled = atPollAfterHandOver_;
    bool ran = ucsim_.Run(EngineScriptBudgetCommands(returnBreakpoints_)).has_value();
    handOver_ = false;
    // (A board booted onto the bus has endpoint 0 from the start: only a reconnect tells that its
    // firmware has come through its start-up.)
    for (unsigned cycles = 0; ran && !polled && !(TookEndpointZero() && reconnected_) &&
                              cycles < kEngineStartUpBudget;) {
        const auto trace =
            RunTraced(EngineStartUpRestCommands(kEngineStartUpBudget - cycles), kStartUpBound);
        const auto counted = trace ? CyclesSinceReset() : std::nullopt;
        if (!counted) {
            ran = false;
            break;
        }
        for (std::string& broken : JudgeStartUp(trace->events)) {
            BreakBetweenRequests(std::move(broken));
        }
        KeepPortWrites(*trace);
        polled = trace->waitsForHost;
        cycles = *counted;
    }
    ready_ = ran && (polled || TookEndpointZero());
}

std::optional<unsigned> SimulatedChip::CyclesSinceReset() {
    const auto output = ucsim_.Run(EngineAskCyclesCommands());
    return output ? ParseEngineCycles(*output) : std::nullopt;
}

std::optional<std::string> SimulatedChip::RunThroughStops(std::optional<std::string> output,
                                                          std::chrono::milliseconds bound) {
    std::string chunk = output ? *output : std::string();
    for (unsigned stops = 0; output && stops < kMostI2cStops; ++stops) {
        if (ParseEngineOutArmedStop(chunk)) {
            const std::size_t from = outPackets_++ * kEp0BufferSize;
            const std::size_t count =
                from < outData_.size()
                    ? std::min<std::size_t>(kEp0BufferSize, outData_.size() - from)
                    : 0;
            // A short packet ends the data stage (an empty one where the data ended early on a
            // full one), and so does its last byte: nothing comes after either.
            const bool comes =
                from == 0 || (outData_.size() >= from &&
                              (from < outData_.size() || outData_.size() < outLength_));
            auto more = ucsim_.RunToStop(
                EngineOutPacketCommands(std::span<const std::uint8_t>(outData_).subspan(
                                            std::min(from, outData_.size()), count),
                                        comes),
                bound);
            if (!more) {
                return std::nullopt;
            }
            chunk = *more;
            *output += chunk;
            continue;
        }
        const auto event = ParseEngineI2cStop(chunk);
        if (!event) {
            break;
        }
        const I2cOutcome outcome = i2c_.Take(*event);
        for (const std::string& broken : outcome.broken) {
            BreakBetweenRequests(broken);
        }
        const unsigned instructions = !handOver_ ? kEngineRequestBudget
                                      : event->cycles < kEngineHandOverCycles
                                          ? kEngineHandOverCycles - event->cycles
                                          : 0;
        const std::string next = EngineI2cCommands(outcome, instructions, handOver_);
        if (instructions == 0) {
            // The hand-over is over: the run stays stopped here, the registers set for its rest.
            return ucsim_.Run(next, bound) ? output : std::nullopt;
        }
        auto more = ucsim_.RunToStop(next, bound);
        if (!more) {
            return std::nullopt;
        }
        chunk = *more;
        *output += chunk;
    }
    return output;
}

std::optional<EngineTrace> SimulatedChip::RunTraced(const std::string& commands,
                                                    std::chrono::milliseconds bound,
                                                    const std::string& then) {
    auto output = RunThroughStops(ucsim_.RunToStop(commands, bound), bound);
    const auto rest = output ? ucsim_.Run(then, bound) : std::nullopt;
    if (!rest) {
        return std::nullopt;
    }
    *output += *rest;
    EngineTrace trace = ParseEngineTrace(std::move(*output), armedBytes_);
    if (!trace.flags) {
        // The firmware is not back at its poll, so the stop printed no flags: ask for them.
        const auto asked = ucsim_.Run(EngineAskFlagsCommands(), bound);
        const auto flags = asked ? ParseEngineTrace(*asked, 0).flags : std::nullopt;
        if (!flags) {
            return std::nullopt;
        }
        trace.flags = flags;
    }
    usbirq_ = static_cast<std::uint8_t>(*trace.flags >> 8);
    for (const EngineEvent& write : trace.events) {
        if (write.kind == EngineEventKind::Write && write.address == kUsbCs) {
            TrackUsbcs(write);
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

void SimulatedChip::TrackUsbcs(const EngineEvent& write) {
    const bool disconnects = (usbcs_ & kDiscon) == 0 && (write.value & kDiscon) != 0;
    const bool reconnects = (usbcs_ & kDiscon) != 0 && (write.value & kDiscon) == 0;
    usbcs_ = write.value;
    if ((write.value & kRenum) == 0) {
        reenumerated_ = false;
    }
    if (disconnects) {
        disconnectedAt_ = write;
        JudgeHandOver(write);
    }
    if (!reconnects) {
        return;
    }
    reenumerated_ = (write.value & kRenum) != 0;
    reconnected_ = true;
    const unsigned cycles = (write.cycles - disconnectedAt_.cycles) % kEngineCyclesModulo;
    const unsigned held =
        ChipMicrosecondsAtLeast(cycles, FasterClock(disconnectedAt_.cpucs, write.cpucs));
    if (held < kShortestDisconnectUs) {
        BreakBetweenRequests(BrokenRule(
            UsbRule::DisconnectPulse,
            "DISCON held " + std::to_string(cycles) + " cycles, " + std::to_string(held) +
                " us on the chip at the least; the host needs " +
                std::to_string(kShortestDisconnectUs / 1000) + " ms to see the board leave"));
    }
    if (write.flags != 0) {
        protocolErrors_.push_back(
            BrokenRule(UsbRule::StaleFlags, "USBIRQ " + Byte(write.flags >> 8) + " and EPIRQ " +
                                                Byte(write.flags & 0xFF) +
                                                " still pending when DISCON was released"));
    }
}

// The first disconnect after reset ends the loader's last request for the host: the write of
// CPUCS that let the CPU run must have had its status stage by then. That request is the
// loader's, not the firmware's: the rule fails none of the firmware's requests (the blank chip
// fails the loader's write itself: LeftBusInHandOver).
void SimulatedChip::JudgeHandOver(const EngineEvent& write) {
    if (handOverJudged_) {
        return;
    }
    handOverJudged_ = true;
    const unsigned after = ChipMicrosecondsAtLeast(write.cycles, write.cpucs);
    if (after < kHandOverUs) {
        leftBusInHandOver_ = true;
        protocolErrors_.push_back(BrokenRule(
            UsbRule::HandOver,
            "DISCON set " + std::to_string(write.cycles) + " cycles (" + std::to_string(after) +
                " us at the least) after the CPU was let run; the loader's write of CPUCS may "
                "still wait for its status stage, and fails if the board leaves first"));
    }
}

void SimulatedChip::BreakBetweenRequests(std::string error) {
    protocolErrors_.push_back(error);
    if (!unreportedError_) {
        unreportedError_ = std::move(error);
    }
}

void SimulatedChip::ReportBetweenRequests(ChipReply& reply) {
    if (unreportedError_ && reply.protocolError.empty()) {
        reply.protocolError = *unreportedError_;
    }
    unreportedError_.reset();
}

bool SimulatedChip::AcceptsSetup(const SetupPacket& setup, ChipReply& reply) {
    // Rules broken since the last request, at start-up say, fail this one.
    ReportBetweenRequests(reply);
    // With RENUM clear the core answers the standard requests and hands the others on (a
    // second-stage loader answers them so, keeping the core's descriptors on the bus).
    const bool standard = (setup.requestType & 0x60) == 0;
    if ((standard && !reenumerated_) || (usbcs_ & kDiscon) != 0) {
        Fail(reply, BrokenRule(UsbRule::Renumeration,
                               (usbcs_ & kDiscon) != 0
                                   ? "the board is disconnected (DISCON set)"
                                   : "the chip's core still answers endpoint 0: RENUM " +
                                         std::string((usbcs_ & kRenum) != 0 ? "set" : "not set") +
                                         ", and no DISCON pulse since"));
        return false;
    }
    if ((usbirq_ & kSudav) != 0) {
        Fail(reply, BrokenRule(UsbRule::SetupWhileSudav,
                               "a SETUP packet came while SUDAV was still set from the last one"));
    }
    return true;
}

std::string SimulatedChip::RequestCommands(const SetupPacket& setup,
                                           std::span<const std::uint8_t> dataOut) {
    armedBytes_ = EngineInStageBytes(setup);
    outData_.assign(dataOut.begin(), dataOut.begin() + static_cast<long>(std::min<std::size_t>(
                                                           dataOut.size(), setup.length)));
    outPackets_ = 0;
    outLength_ = setup.length;
    std::string commands = EngineRequestCommands(setup, dataOut, armingScript_);
    if (appliedPortAPins_ != portAPins_) {
        // ucsim's port 0 is the chip's port A.
        commands = "set hw port[0] " + UcsimHex(portAPins_) + "\n" + commands;
        appliedPortAPins_ = portAPins_;
    }
    return commands;
}

// s51's breakpoints cannot tell one value from another, so every write of EP0CS stops the run;
// the chip ignores one that sets neither HSNAK nor STALL, and the run goes on after it (a few
// times at the most).
std::optional<EngineTrace> SimulatedChip::RunRequest(const std::string& commands) {
    const std::string dumpState = UcsimDump(STATE_ADDRESS, kStateSize) + "\n";
    auto trace = RunTraced(commands, UcsimProcess::kRequestBound, dumpState);
    for (unsigned more = 0; trace && more < kMostIgnoredEp0CsWrites && EndsWithIgnoredWrite(*trace);
         ++more) {
        auto next = RunTraced(EngineRunOnCommands(), UcsimProcess::kRequestBound, dumpState);
        if (!next) {
            return std::nullopt;
        }
        if (trace->beforePoll == trace->events.size()) {
            trace->beforePoll += next->beforePoll;
        }
        trace->events.insert(trace->events.end(), next->events.begin(), next->events.end());
        trace->waitsForHost = next->waitsForHost;
        trace->flags = next->flags;
        trace->output += next->output;
    }
    return trace;
}

std::optional<ChipReply> SimulatedChip::Setup(const SetupPacket& setup,
                                              std::span<const std::uint8_t> dataOut) {
    if (!ready_) {
        return std::nullopt;
    }
    ChipReply reply;
    if (!AcceptsSetup(setup, reply)) {
        return reply;
    }
    const auto trace = RunRequest(RequestCommands(setup, dataOut));
    const auto state =
        trace ? UcsimDumpedBytes(trace->output, STATE_ADDRESS, kStateSize) : std::nullopt;
    if (!trace || !state) {
        ready_ = false;
        return std::nullopt;
    }
    const std::span<const EngineEvent> writes(trace->events);
    for (std::string& broken : JudgeTail(writes.first(trace->beforePoll))) {
        Fail(reply, std::move(broken));
    }
    RequestVerdict verdict = JudgeRequest(setup, writes.subspan(trace->beforePoll));
    for (std::string& broken : verdict.broken) {
        Fail(reply, std::move(broken));
    }
    reply.answered = verdict.ended;
    if (verdict.byPointer && verdict.broken.empty()) {
        if (auto sent = PointedDescriptor(setup, reply)) {
            verdict.data = std::move(*sent);
        }
    }
    for (const EngineEvent& event : writes.subspan(trace->beforePoll)) {
        if (event.kind == EngineEventKind::Write && event.address < 0x100) {
            reply.portWrites.push_back(event);
        }
    }
    // A rule of USBCS broken while the firmware answered fails the answer too.
    ReportBetweenRequests(reply);
    if (reply.protocolError.empty()) {
        reply.stalled = verdict.stalled;
        reply.data = std::move(verdict.data);
    }
    reply.state = StateOf(*state);
    return reply;
}

// What the core sends for SUDPTR: the descriptor there, as long as it says and at most wLength.
std::optional<std::vector<std::uint8_t>> SimulatedChip::PointedDescriptor(const SetupPacket& setup,
                                                                          ChipReply& reply) {
    const auto pointer = ReadXram(kSudPtrH, 3);
    if (!pointer) {
        return std::nullopt;
    }
    const unsigned address = static_cast<unsigned>((*pointer)[0] << 8 | (*pointer)[1]);
    if (((*pointer)[2] & kSdpAuto) == 0) {
        Fail(reply, BrokenRule(UsbRule::SetupDataPointer,
                               "SUDPTRL written with SDPAUTO clear in SUDPTRCTL, a mode the "
                               "simulated chip does not model"));
        return std::nullopt;
    }
    if ((address & 1) != 0 || !InChipRam(address, address + 4ULL)) {
        Fail(reply, BrokenRule(UsbRule::SetupDataPointer,
                               "SUDPTR " + FormatHex(address, 4) +
                                   ": the core sends only from an even address in on-chip RAM"));
        return std::nullopt;
    }
    const auto header = ReadXram(address, 4);
    if (!header) {
        return std::nullopt;
    }
    // A configuration counts all that follows it; any other descriptor its own length.
    const bool whole = (*header)[1] == 2 || (*header)[1] == 7;
    const unsigned length =
        whole ? static_cast<unsigned>((*header)[2] | (*header)[3] << 8) : (*header)[0];
    const unsigned count = std::min<unsigned>(length, setup.length);
    if (!InChipRam(address, address + static_cast<unsigned long long>(count))) {
        Fail(reply,
             BrokenRule(UsbRule::SetupDataPointer,
                        "the descriptor at " + FormatHex(address, 4) + " runs past on-chip RAM"));
        return std::nullopt;
    }
    return ReadXram(address, count);
}

bool SimulatedChip::BusReset() {
    if (!ready_) {
        return false;
    }
    const auto trace = RunTraced(EngineBusResetCommands());
    ready_ = trace.has_value();
    if (trace) {
        for (std::string& broken :
             JudgeTail(std::span<const EngineEvent>(trace->events).first(trace->beforePoll))) {
            BreakBetweenRequests(std::move(broken));
        }
    }
    return ready_;
}

std::optional<std::uint8_t> SimulatedChip::Xram(unsigned address) {
    const auto bytes = ReadXram(address, 1);
    return bytes ? std::optional<std::uint8_t>((*bytes)[0]) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> SimulatedChip::ReadXram(unsigned first, unsigned count) {
    if (count == 0) {
        return std::vector<std::uint8_t>();
    }
    const auto output = ucsim_.Run(UcsimDump(first, count) + "\n");
    return output ? UcsimDumpedBytes(*output, first, count) : std::nullopt;
}

bool SimulatedChip::WriteXram(unsigned first, std::span<const std::uint8_t> bytes) {
    return bytes.empty() || ucsim_.Run(EngineLoadCommands(first, bytes)).has_value();
}

std::optional<std::uint8_t> SimulatedChip::Sfr(std::uint8_t address) {
    const auto output = ucsim_.Run("let sfr[" + UcsimHex(address) + "]\n");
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
    const auto output = ucsim_.Run("hole xram " + UcsimHex((kNoRamEnd - kNoRamFirst) / 2) + " " +
                                   UcsimHex(kNoRamPattern) + "\n");
    if (!output) {
        return std::nullopt;
    }
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        unsigned start = 0;
        unsigned span = 0;
        if (std::sscanf(line.c_str(), "0x%x %u", &start, &span) == 2 && start <= kNoRamFirst &&
            start + span >= kNoRamEnd - 1) {
            return true;
        }
    }
    return false;
}
