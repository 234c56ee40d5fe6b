// The chip's own port registers after each request: what a real board's pins would do. The
// vendor requests' replies are the conformance run's business (firmware_conformance_test).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/firmware/firmware_chip.h"
#include "text/hex_format.h"

namespace {

constexpr std::array<std::uint8_t, 5> kData = {0x80, 0x90, 0xA0, 0xB0, 0xB1};     // IOA to IOE
constexpr std::array<std::uint8_t, 5> kEnables = {0xB2, 0xB3, 0xB4, 0xB5, 0xB6};  // OEA to OEE

struct PinsCase {
    std::string_view what;
    SetupPacket setup;
    // For each port A to E, its data register and output enables afterwards, as "DD/EE".
    std::array<std::string_view, 5> ports;
    std::uint8_t clockSpeed;  // CPUCS bits 4-3
};

constexpr SetupPacket Mode(std::uint16_t word) { return {0xC0, 0, word, 0, 2}; }
constexpr SetupPacket Write(std::uint16_t port, std::uint16_t value) {
    return {0xC0, 2, value, port, 2};
}

constexpr PinsCase kCases[] = {
    {"read port A, powered up: every port an input",
     {0xC0, 3, 0, 0, 2},
     {"FF/00", "FF/00", "FF/00", "FF/00", "FF/00"},
     0},
    {"write port B while an input: its pins stay undriven",
     Write(1, 0x33),
     {"FF/00", "FF/00", "FF/00", "FF/00", "FF/00"},
     0},
    {"the program's mode word: B to E drive their latches, 48 MHz",
     Mode(0x0954),
     {"FF/00", "33/FF", "00/FF", "00/FF", "00/FF"},
     2},
    {"write port B", Write(1, 0xA5), {"FF/00", "A5/FF", "00/FF", "00/FF", "00/FF"}, 2},
    {"write port D", Write(3, 0xC8), {"FF/00", "A5/FF", "00/FF", "C8/FF", "00/FF"}, 2},
    {"write port A, an input: its pins stay undriven",
     Write(0, 0x77),
     {"FF/00", "A5/FF", "00/FF", "C8/FF", "00/FF"},
     2},
    {"a stalled write changes no pin",
     {0xC0, 2, 0x12, 1, 1},
     {"FF/00", "A5/FF", "00/FF", "C8/FF", "00/FF"},
     2},
    {"port A alone an output, 24 MHz",
     Mode(0x0401),
     {"77/FF", "FF/00", "FF/00", "FF/00", "FF/00"},
     1},
    {"reserved clock and high direction bits change nothing of theirs",
     Mode(0xDEAA),
     {"FF/00", "FF/00", "FF/00", "FF/00", "FF/00"},
     1},
};

constexpr unsigned kCpucs = 0xE600;

std::string PortRegisters(SimulatedChip& chip, std::size_t port) {
    const auto data = chip.Sfr(kData[port]);
    const auto enables = chip.Sfr(kEnables[port]);
    if (!data || !enables) {
        return "simulation failed";
    }
    return FormatHex(*data, 2) + "/" + FormatHex(*enables, 2);
}

TEST_F(FirmwareChipTest, PinsFollowTheModeWordAndTheLatches) {
    // Nothing outside drives a pin, so that a data register reads as its latch (ucsim gives a
    // port's latch AND its pins).
    chip.SetPortAPins(0xFF);
    for (const PinsCase& step : kCases) {
        ASSERT_TRUE(chip.Setup(step.setup)) << step.what;
        for (std::size_t port = 0; port < kData.size(); ++port) {
            EXPECT_EQ(PortRegisters(chip, port), step.ports[port])
                << step.what << ", port " << static_cast<char>('A' + port);
        }
        EXPECT_EQ((chip.Xram(kCpucs).value_or(0xFF) >> 3) & 3, step.clockSpeed) << step.what;
    }
}

// What a pin shows the outside world: driven low, driven high, or not driven.
enum class Pin : char { Low = '0', High = '1', Loose = 'z' };

struct PortRegisterValues {
    std::array<std::uint8_t, 5> data{};
    std::array<std::uint8_t, 5> enables{};

    std::string Pins() const {
        std::string pins;
        for (std::size_t port = 0; port < data.size(); ++port) {
            for (int bit = 7; bit >= 0; --bit) {
                const bool driven = (enables[port] >> bit & 1) != 0;
                const bool high = (data[port] >> bit & 1) != 0;
                pins += static_cast<char>(!driven ? Pin::Loose : high ? Pin::High : Pin::Low);
            }
        }
        return pins;
    }
    void Take(const EngineEvent& write) {
        for (std::size_t port = 0; port < data.size(); ++port) {
            if (write.address == kData[port]) {
                data[port] = write.value;
            } else if (write.address == kEnables[port]) {
                enables[port] = write.value;
            }
        }
    }
};

std::optional<PortRegisterValues> RegistersNow(SimulatedChip& chip) {
    PortRegisterValues now;
    for (std::size_t port = 0; port < kData.size(); ++port) {
        const auto data = chip.Sfr(kData[port]);
        const auto enables = chip.Sfr(kEnables[port]);
        if (!data || !enables) {
            return std::nullopt;
        }
        now.data[port] = *data;
        now.enables[port] = *enables;
    }
    return now;
}

// The pins a request changes change once each, straight from what they showed to what they
// show now: never through a stale latch bit or a driven input, and with the masks of a pin
// change all in one write of the port's data register.
TEST_F(FirmwareChipTest, EachPinChangesOnceAndPinChangesInOneWrite) {
    chip.SetPortAPins(0xFF);
    struct Step {
        std::string_view what;
        SetupPacket setup;
        std::vector<std::uint8_t> data;
        bool oneWrite = false;
    };
    constexpr SetupPacket kChangeB{0x40, 5, 0, 1, 3};
    constexpr SetupPacket kDirectionsB{0x40, 6, 0, 1, 2};
    const Step steps[] = {
        {"the program's mode word", Mode(0x0954), {}},
        {"port B latched 0F", Write(1, 0x0F), {}},
        {"port B set, cleared and toggled at once", kChangeB, {0x30, 0x0C, 0x81}, true},
        {"port B's pins 0 to 3 inputs, 4 to 7 outputs", kDirectionsB, {0xFF, 0xF0}, false},
        {"port B's pins the other way round", kDirectionsB, {0xFF, 0x0F}, false},
        {"every port an input", Mode(0), {}},
        {"every port an output", Mode(0x0155), {}},
    };
    for (const Step& step : steps) {
        auto registers = RegistersNow(chip);
        ASSERT_TRUE(registers) << step.what;
        const std::string before = registers->Pins();
        const auto reply = chip.Setup(step.setup, step.data);
        ASSERT_TRUE(reply && reply->answered && !reply->stalled && reply->protocolError.empty())
            << step.what << ": " << ShowChipReply(reply);
        std::vector<unsigned> changes(before.size());
        std::string shown = before;
        for (const EngineEvent& write : reply->portWrites) {
            registers->Take(write);
            const std::string now = registers->Pins();
            for (std::size_t pin = 0; pin < now.size(); ++pin) {
                changes[pin] += now[pin] != shown[pin] ? 1U : 0U;
            }
            shown = now;
        }
        for (std::size_t pin = 0; pin < changes.size(); ++pin) {
            EXPECT_LE(changes[pin], 1U)
                << step.what << ": pin " << static_cast<char>('A' + pin / 8) << 7 - pin % 8
                << " went " << before[pin] << " to " << shown[pin] << " by way of another value";
        }
        EXPECT_EQ(RegistersNow(chip).value_or(PortRegisterValues{}).Pins(), shown)
            << step.what << ": the traced writes end where the registers are";
        if (step.oneWrite) {
            ASSERT_EQ(reply->portWrites.size(), 1U) << step.what;
            EXPECT_EQ(reply->portWrites[0].address, kData[1]) << step.what;
        }
    }
}

// A loader resets only the CPU: the simulated chip starts with a firmware's alternate functions
// and the GPIF left on, and SUDPTRCTL cleared. The firmware sets them itself.
TEST_F(FirmwareChipTest, PortsArePlainInputsAndOutputsWhateverTheChipWasLeftWith) {
    struct Register {
        std::string_view name;
        unsigned address;
        std::uint8_t mask;
        std::uint8_t value;
    };
    constexpr Register kRegisters[] = {
        // GSTATE (bit 2) would give PE0-2 to the GPIF's state on the larger parts.
        {"IFCONFIG's interface: ports, GSTATE off", 0xE601, 0x07, 0x00},
        {"PORTACFG", 0xE670, 0xFF, 0x00},
        {"PORTCCFG", 0xE671, 0xFF, 0x00},
        {"PORTECFG", 0xE672, 0xFF, 0x00},
        {"SUDPTRCTL's SDPAUTO", 0xE6B5, 0x01, 0x01},
    };
    for (const Register& reg : kRegisters) {
        const auto value = chip.Xram(reg.address);
        ASSERT_TRUE(value) << reg.name;
        EXPECT_EQ(FormatHex(*value & reg.mask, 2), FormatHex(reg.value, 2)) << reg.name;
    }
}

}  // namespace
