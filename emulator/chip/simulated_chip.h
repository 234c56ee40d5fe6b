// The FX2-class chip with a firmware image, simulated in ucsim: the 8051 runs the image, and the
// USB engine's side of endpoint 0 is played from outside by the rules of usb_engine_rules.h
// (engine_script.h says how). A SETUP packet goes into SETUPDAT with SUDAV raised (and a data
// stage to the board into EP0BUF once the firmware arms it), the firmware runs until it ends the
// request, and the reply is what it armed in EP0BUF, or a stall, with the firmware's state block
// (protocol/state_layout.h) after it. The next packet comes as soon as a request ends, as a fast
// host sends it. A firmware that breaks a rule gets its request failed with the rule's name.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/engine_script.h"
#include "emulator/chip/firmware_image.h"
#include "emulator/chip/i2c_controller.h"
#include "emulator/chip/ucsim_process.h"
#include "emulator/model/setup_packet.h"

// The firmware's own record of the board: port latches A to E, the mode word and the ports'
// output enables.
struct FirmwareState {
    std::array<std::uint8_t, 5> latches{};
    std::uint16_t modeWord = 0;
    std::array<std::uint8_t, 5> directions{};
};

struct ChipReply {
    // False if the firmware did not end the request within its budget of instructions: on a bus
    // the host would time out.
    bool answered = true;
    bool stalled = false;
    std::vector<std::uint8_t> data;  // the data stage to the host
    FirmwareState state;             // after the request
    // "rule-name: what the firmware did" when it broke a rule of the chip; the request has then
    // failed whatever else it did.
    std::string protocolError;
    // The writes of the ports' registers (kEnginePortRegisters) while the firmware answered, in
    // order: how the pins went from what they were to what they are.
    std::vector<EngineEvent> portWrites;
};

class SimulatedChip {
public:
    // How far the image runs from reset when the chip is made: on until it first looks for a
    // SETUP packet, or only as long as a loader's last request may take to end (FinishStartUp
    // then runs the rest).
    enum class StartUp { Whole, HandOver };

    // Runs the image from reset (the loader having let the CPU run). Ready() tells whether it
    // got to its first look for a SETUP packet. eeprom: the part on the chip's I2C bus, null for
    // none; it must outlive the chip, which found it at power-up as the boot ROM does.
    // bootConfig: the image was booted from the EEPROM by the boot ROM, with this config byte
    // (boot_image.h), not loaded by a loader: no loader's request waits for its status stage.
    SimulatedChip(const FirmwareImage& image, const std::string& idleWaitLibrary,
                  StartUp startUp = StartUp::Whole, EepromPart* eeprom = nullptr,
                  std::optional<std::uint8_t> bootConfig = std::nullopt);
    // A chip whose CPU a loader holds in reset: s51 is started and the chip laid out at once,
    // so that letting the CPU run (Release) costs only the run itself, as on the chip, where the
    // loader's write of CPUCS is answered in microseconds.
    explicit SimulatedChip(const std::string& idleWaitLibrary, EepromPart* eeprom = nullptr);
    // While the CPU is held: a loader's write of RAM. False if the simulation failed.
    bool Load(unsigned address, std::span<const std::uint8_t> bytes);
    // Lets the CPU of a chip made held run from reset, as the constructor with an image does.
    void Release(StartUp startUp);
    // After StartUp::HandOver: whether the firmware left the bus before the loader's write of
    // CPUCS could have had its status stage (the rule hand-over).
    bool LeftBusInHandOver() const { return leftBusInHandOver_; }
    // After StartUp::HandOver: runs on until the firmware first looks for a SETUP packet.
    void FinishStartUp();
    // Machine cycles of the classic 8051 that the CPU has run since it was let run (modulo
    // kEngineCyclesModulo); nothing if the simulation failed.
    std::optional<unsigned> CyclesSinceReset();

    bool Ready() const { return ready_; }
    // Why the image is not Ready(), in a few words: s51 could not be run (and then the hint that
    // sdcc-ucsim brings it), or the image never got to look for a SETUP packet.
    std::string WhyNotReady() const;
    // Whether endpoint 0 is the firmware's: RENUM set, and the board back on the bus since.
    bool TookEndpointZero() const;

    // Nothing if the simulation failed (s51 gone or not answering). dataOut: what the host sends
    // in a data stage to the board.
    std::optional<ChipReply> Setup(const SetupPacket& setup,
                                   std::span<const std::uint8_t> dataOut = {});
    // A reset on the bus: URES raised, and the firmware run until it has taken it (or for a
    // while, if it takes no notice). False if the simulation failed.
    bool BusReset();
    // The host suspends the bus: SUSP raised, and the firmware run for a while. False if the
    // simulation failed.
    bool Suspend();
    // What the outside world puts on port A's pins; takes effect with the next request.
    void SetPortAPins(std::uint8_t pins) { portAPins_ = pins; }
    // A byte of external data memory, such as a USB engine register.
    std::optional<std::uint8_t> Xram(unsigned address);
    // External data memory first to first + count - 1 (below 0x4000 the one RAM that holds
    // program and data, as on the chip).
    std::optional<std::vector<std::uint8_t>> ReadXram(unsigned first, unsigned count);
    // False if the simulation failed.
    bool WriteXram(unsigned first, std::span<const std::uint8_t> bytes);
    // A special function register, such as a port's data or output-enable register.
    std::optional<std::uint8_t> Sfr(std::uint8_t address);
    // Whether the firmware has written nothing where the 8 KB parts have no RAM.
    std::optional<bool> KeptToSmallRam();
    // The writes of the ports' registers in the start-up from reset, with their cycles: when
    // the lines took the levels they start with.
    const std::vector<EngineEvent>& StartUpPortWrites() const { return startUpPortWrites_; }
    // Every rule broken so far, start-up included, as protocolError names them.
    const std::vector<std::string>& ProtocolErrors() const { return protocolErrors_; }

private:
    // The first part of the run from reset has run (or failed: nothing).
    void Started(const std::optional<EngineTrace>& first, StartUp startUp);
    // Runs the commands and tracks the registers the trace shows; bound: how long s51 may take
    // before it counts as hung (a request's run keeps UcsimProcess's default).
    // The commands end in a run of the CPU; then: what runs once it has stopped.
    std::optional<EngineTrace> RunTraced(
        const std::string& commands, std::chrono::milliseconds bound = UcsimProcess::kRequestBound,
        const std::string& then = {});
    // USBCS written: the board leaves or rejoins the bus.
    void TrackUsbcs(const EngineEvent& write);
    void JudgeHandOver(const EngineEvent& write);
    // A rule broken outside a request's run, or in a register no request judges: the next
    // reply (or the running one's, once it ends) carries the first such.
    void BreakBetweenRequests(std::string error);
    void ReportBetweenRequests(ChipReply& reply);
    // Whether the firmware may be handed this SETUP packet now; reply carries the rules broken.
    bool AcceptsSetup(const SetupPacket& setup, ChipReply& reply);
    std::string RequestCommands(const SetupPacket& setup, std::span<const std::uint8_t> dataOut);
    std::optional<std::vector<std::uint8_t>> PointedDescriptor(const SetupPacket& setup,
                                                               ChipReply& reply);
    std::optional<EngineTrace> RunRequest(const std::string& commands);
    void Fail(ChipReply& reply, std::string error);

    // The stops of a run that the chip itself would not make (the I2C controller's accesses, the
    // packets of a long data stage to the board), taken until the run stops for anything else.
    std::optional<std::string> RunThroughStops(std::optional<std::string> output,
                                               std::chrono::milliseconds bound);

    UcsimProcess ucsim_;
    I2cController i2c_;
    // Until the loader's write of CPUCS has been answered, a run goes on after an I2C stop only
    // to the hand-over's end.
    bool handOver_ = true;
    bool ready_ = false;
    std::uint8_t portAPins_ = 0;
    std::optional<std::uint8_t> appliedPortAPins_;
    unsigned armedBytes_ = 0;  // how many EP0BUF bytes the arming of this run's IN stage reads
    // The data stage to the board of the request under way, and how many of its packets the
    // firmware has armed EP0 for.
    std::vector<std::uint8_t> outData_;
    std::size_t outPackets_ = 0;
    std::size_t outLength_ = 0;  // its wLength
    std::string armingScript_;   // what the EP0BCL breakpoint does, as last set
    // The engine's registers as the firmware last left them (the first run from reset tracks
    // them from the loader's).
    std::uint8_t usbirq_ = kEngineUsbIrqAfterLoad;
    std::uint8_t usbcs_ = kEngineUsbCsAfterLoad;
    bool reenumerated_ = false;
    bool reconnected_ = false;    // DISCON released since the CPU started
    EngineEvent disconnectedAt_;  // the write that last set DISCON
    std::vector<std::string> protocolErrors_;
    std::vector<EngineEvent> startUpPortWrites_;
    // The start-up's runs: its port writes are kept.
    void KeepPortWrites(const EngineTrace& trace);
    std::optional<std::string> unreportedError_;
    bool held_ = false;  // made held, laid out, and not yet released
    ReturnBreakpoints returnBreakpoints_;
    bool started_ = false;              // s51 took the image and ran the first part of the start-up
    bool atPollAfterHandOver_ = false;  // and the firmware looked for a request in that part
    bool handOverJudged_ = false;
    bool leftBusInHandOver_ = false;
};
