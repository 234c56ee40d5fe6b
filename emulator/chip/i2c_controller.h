// The chip's I2C controller (I2CS, I2DAT, I2CTL at 0xE678 to 0xE67A) in the simulated chip, with
// the board's bus behind it: an EEPROM part (eeprom_part.h), or nothing. The firmware's every
// write of I2CS or I2DAT and read of I2DAT stops the run in s51 (engine_script.h); the controller
// takes it here with the cycle count it came at, drives the bus, and says what the registers hold
// now and what I2CS becomes once the byte is through (DONE, ACK), at which cycle: s51 sets that
// by itself at the firmware's first read of I2CS from then on. Time is the firmware's: cycles at
// the CPU clock of CPUCS, as chip_time.h bounds them, so that the part's write cycle and each
// byte's 9 clocks pass as the firmware runs. The rules are those of i2c_rules.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/model/eeprom_part.h"

inline constexpr unsigned kI2csAddress = 0xE678;
inline constexpr unsigned kI2datAddress = 0xE679;
inline constexpr unsigned kI2ctlAddress = 0xE67A;

inline constexpr std::uint8_t kI2csStart = 0x80;
inline constexpr std::uint8_t kI2csStop = 0x40;
inline constexpr std::uint8_t kI2csLastRead = 0x20;
inline constexpr unsigned kI2csIdShift = 3;
inline constexpr std::uint8_t kI2csBusError = 0x04;
inline constexpr std::uint8_t kI2csAck = 0x02;
inline constexpr std::uint8_t kI2csDone = 0x01;
inline constexpr std::uint8_t kI2ctl400kHz = 0x01;

enum class I2cAccess { WriteI2cs, WriteI2dat, ReadI2dat };

struct I2cEvent {
    I2cAccess access = I2cAccess::WriteI2cs;
    std::uint8_t value = 0;  // what was written, or what the read took
    unsigned cycles = 0;     // the classic cycles since reset, modulo kEngineCyclesModulo
    std::uint8_t clock = 0;  // CPUCS's clock bits (4-3), shifted down
    std::uint8_t i2ctl = 0;
};

struct I2cOutcome {
    std::uint8_t i2cs = 0;
    std::uint8_t i2dat = 0;
    // I2CS once the byte or the STOP under way is through, at that cycle (modulo
    // kEngineCyclesModulo); nothing if nothing is under way.
    std::optional<std::uint8_t> later;
    unsigned laterAt = 0;
    std::vector<std::string> broken;  // rules of i2c_rules.h, as "name: what"
};

class I2cController {
public:
    // part: null for a bus with nothing on it; it must outlive the controller. bootId: what the
    // boot ROM found at power-up (I2CS's ID bits, eeprom_protocol.h's BOARD_EEPROM_BOOT_).
    I2cController(EepromPart* part, std::uint8_t bootId);

    // I2CS as the CPU finds it when it starts.
    std::uint8_t AtStart() const { return Register(); }
    I2cOutcome Take(const I2cEvent& event);

private:
    enum class Transfer { Idle, Writing, Reading, Unanswered };

    void Advance(const I2cEvent& event);
    EepromNanoseconds Cycles(EepromNanoseconds duration) const;
    std::uint8_t Register() const;
    void WriteI2cs(std::uint8_t value, I2cOutcome& outcome);
    void WriteI2dat(std::uint8_t value, I2cOutcome& outcome);
    void ReadI2dat(I2cOutcome& outcome);
    void SendStop(I2cOutcome& outcome);
    // A byte starts on the bus now: DONE clears until it is through.
    void ByteUnderWay(bool acknowledged);

    EepromPart* part_;
    const std::uint8_t bootId_;
    // The firmware's time: nanoseconds since the CPU started, and the cycle count last seen.
    EepromNanoseconds now_ = 0;
    std::optional<unsigned> lastCycles_;
    std::uint8_t clock_ = 0;
    bool fast_ = false;  // 400 kHz

    Transfer transfer_ = Transfer::Idle;
    bool startAsked_ = false;
    bool lastRead_ = false;
    bool busError_ = false;
    bool acknowledged_ = false;
    bool done_ = false;
    std::uint8_t data_ = 0;
    // The master acknowledged the last byte it read: the part drives the bus.
    bool masterAcknowledged_ = false;
    EepromNanoseconds byteUntil_ = 0;  // the byte under way is through then
    EepromNanoseconds stopUntil_ = 0;  // STOP is set until then
};
