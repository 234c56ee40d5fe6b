#include "emulator/chip/simulated_chip.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "emulator/chip/chip_time.h"
#include "emulator/chip/request_judge.h"
#include "emulator/chip/ucsim_console.h"
#include "emulator/chip/usb_engine_registers.h"
#include "emulator/chip/usb_engine_rules.h"
#include "firmware/state_layout.h"
#include "text/hex_format.h"

using namespace usb_engine;

namespace {

constexpr unsigned kStateSize = STATE_MODE_WORD_OFFSET + 2;

// A host sees a device leave only if it stays off the bus this long.
constexpr unsigned kShortestDisconnectUs = 10'000;

std::string Byte(unsigned value) { return FormatHex(value, 2); }

FirmwareState StateOf(const std::vector<std::uint8_t>& block) {
    FirmwareState state;
    std::copy_n(block.begin(), STATE_PORT_COUNT, state.latches.begin());
    state.modeWord = static_cast<std::uint16_t>(block[STATE_MODE_WORD_OFFSET] |
                                                block[STATE_MODE_WORD_OFFSET + 1] << 8);
    return state;
}

}  // namespace

SimulatedChip::SimulatedChip(const FirmwareImage& image, const std::string& idleWaitLibrary)
    : ucsim_(idleWaitLibrary) {
    usbcs_ = kEngineUsbCsAfterLoad;
    usbirq_ = kEngineUsbIrqAfterLoad;
    armedBytes_ = 0;
    const auto trace = RunTraced(EngineStartUpCommands(image));
    ready_ = trace && trace->backAtPoll;
}

std::optional<EngineTrace> SimulatedChip::RunTraced(const std::string& commands) {
    auto output = ucsim_.Run(commands);
    if (!output) {
        return std::nullopt;
    }
    EngineTrace trace = ParseEngineTrace(std::move(*output), armedBytes_.value_or(0));
    if (!trace.flags) {
        // The firmware is not back at its poll, so the stop printed no flags: ask for them.
        const auto asked = RunTraced(EngineAskFlagsCommands());
        if (!asked || !asked->flags) {
            return std::nullopt;
        }
        trace.flags = asked->flags;
    }
    usbirq_ = static_cast<std::uint8_t>(*trace.flags >> 8);
    for (const EngineWrite& write : trace.writes) {
        if (write.address == kUsbCs) {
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

void SimulatedChip::TrackUsbcs(const EngineWrite& write) {
    const bool disconnects = (usbcs_ & kDiscon) == 0 && (write.value & kDiscon) != 0;
    const bool reconnects = (usbcs_ & kDiscon) != 0 && (write.value & kDiscon) == 0;
    usbcs_ = write.value;
    if ((write.value & kRenum) == 0) {
        reenumerated_ = false;
    }
    if (disconnects) {
        disconnectedAt_ = write;
    }
    if (!reconnects) {
        return;
    }
    reenumerated_ = (write.value & kRenum) != 0;
    const unsigned cycles = (write.cycles - disconnectedAt_.cycles) % kEngineCyclesModulo;
    const unsigned held =
        ChipMicrosecondsAtLeast(cycles, FasterClock(disconnectedAt_.cpucs, write.cpucs));
    if (held < kShortestDisconnectUs) {
        protocolErrors_.push_back(BrokenRule(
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

bool SimulatedChip::AcceptsSetup(ChipReply& reply) {
    // Rules broken since the last request, at start-up say, fail this one.
    if (reportedErrors_ < protocolErrors_.size()) {
        reply.protocolError = protocolErrors_[reportedErrors_];
    }
    if (!reenumerated_ || (usbcs_ & kDiscon) != 0) {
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

std::string SimulatedChip::RequestCommands(const SetupPacket& setup) {
    const bool hasInStage = (setup.requestType & 0x80) != 0 && setup.length > 0;
    const unsigned armedBytes = hasInStage ? std::min<unsigned>(setup.length, kEp0BufferSize) : 0;
    std::string commands = EngineRequestCommands(setup, armedBytes, armedBytes_);
    armedBytes_ = armedBytes;
    if (appliedPortAPins_ != portAPins_) {
        // ucsim's port 0 is the chip's port A.
        commands = "set hw port[0] " + UcsimHex(portAPins_) + "\n" + commands;
        appliedPortAPins_ = portAPins_;
    }
    return commands + UcsimDump(STATE_ADDRESS, kStateSize) + "\n";
}

std::optional<ChipReply> SimulatedChip::Setup(const SetupPacket& setup) {
    if (!ready_) {
        return std::nullopt;
    }
    ChipReply reply;
    if (!AcceptsSetup(reply)) {
        reportedErrors_ = protocolErrors_.size();
        return reply;
    }
    const auto trace = RunTraced(RequestCommands(setup));
    const auto state =
        trace ? UcsimDumpedBytes(trace->output, STATE_ADDRESS, kStateSize) : std::nullopt;
    if (!trace || !state) {
        ready_ = false;
        return std::nullopt;
    }
    RequestVerdict verdict = JudgeRequest(setup, trace->writes);
    for (std::string& broken : verdict.broken) {
        Fail(reply, std::move(broken));
    }
    reply.answered = verdict.ended;
    reportedErrors_ = protocolErrors_.size();
    if (reply.protocolError.empty()) {
        reply.stalled = verdict.stalled;
        reply.data = std::move(verdict.data);
    }
    reply.state = StateOf(*state);
    return reply;
}

bool SimulatedChip::BusReset() {
    if (!ready_) {
        return false;
    }
    ready_ = RunTraced(EngineBusResetCommands()).has_value();
    return ready_;
}

std::optional<std::uint8_t> SimulatedChip::Xram(unsigned address) {
    const auto output = ucsim_.Run(UcsimDump(address, 1) + "\n");
    const auto bytes = output ? UcsimDumpedBytes(*output, address, 1) : std::nullopt;
    return bytes ? std::optional<std::uint8_t>((*bytes)[0]) : std::nullopt;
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
