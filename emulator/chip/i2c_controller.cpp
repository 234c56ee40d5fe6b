#include "emulator/chip/i2c_controller.h"

#include <algorithm>

#include "emulator/chip/engine_script.h"
#include "emulator/chip/i2c_rules.h"

namespace {

// A bit of the bus at 100 kHz and 400 kHz; a byte is 9 of them (its acknowledge the ninth), a
// START or a STOP about one.
constexpr EepromNanoseconds kSlowBit = 10'000;
constexpr EepromNanoseconds kFastBit = 2'500;

unsigned Megahertz(std::uint8_t clock) { return 12U << std::min(2, static_cast<int>(clock)); }

}  // namespace

I2cController::I2cController(EepromPart* part, std::uint8_t bootId)
    : part_(part), bootId_(bootId) {}

// The cycles since the last event pass at the clock of this one: N classic cycles last at least
// N of the chip's 4-clock cycles (chip_time.h).
void I2cController::Advance(const I2cEvent& event) {
    if (lastCycles_) {
        const unsigned cycles = (event.cycles - *lastCycles_) % kEngineCyclesModulo;
        now_ += static_cast<EepromNanoseconds>(cycles) * 4000 / Megahertz(event.clock);
    }
    lastCycles_ = event.cycles;
    clock_ = event.clock;
    fast_ = (event.i2ctl & kI2ctl400kHz) != 0;
}

// How many cycles of the firmware's the duration takes at the clock now.
EepromNanoseconds I2cController::Cycles(EepromNanoseconds duration) const {
    const EepromNanoseconds megahertz = Megahertz(clock_);
    return (duration * megahertz + 3999) / 4000;
}

std::uint8_t I2cController::Register() const {
    const bool through = now_ >= byteUntil_;
    return static_cast<std::uint8_t>(
        (startAsked_ ? kI2csStart : 0) | (now_ < stopUntil_ ? kI2csStop : 0) |
        (lastRead_ ? kI2csLastRead : 0) | bootId_ << kI2csIdShift |
        (busError_ ? kI2csBusError : 0) | (through && done_ && acknowledged_ ? kI2csAck : 0) |
        (through && done_ ? kI2csDone : 0));
}

I2cOutcome I2cController::Take(const I2cEvent& event) {
    Advance(event);
    I2cOutcome outcome;
    switch (event.access) {
        case I2cAccess::WriteI2cs:
            WriteI2cs(event.value, outcome);
            break;
        case I2cAccess::WriteI2dat:
            WriteI2dat(event.value, outcome);
            break;
        case I2cAccess::ReadI2dat:
            ReadI2dat(outcome);
            break;
    }
    outcome.i2cs = Register();
    outcome.i2dat = data_;
    // One change to come at the most: the byte's end, or the STOP's, whichever is later.
    const EepromNanoseconds until = std::max(byteUntil_, stopUntil_);
    if (until > now_) {
        const EepromNanoseconds was = now_;
        now_ = until;
        outcome.later = Register();
        now_ = was;
        outcome.laterAt =
            static_cast<unsigned>((event.cycles + Cycles(until - now_)) % kEngineCyclesModulo);
    }
    return outcome;
}

void I2cController::WriteI2cs(std::uint8_t value, I2cOutcome& outcome) {
    if ((value & kI2csStart) != 0) {
        startAsked_ = true;
        busError_ = false;
    }
    lastRead_ = (value & kI2csLastRead) != 0;
    if ((value & kI2csStop) != 0) {
        SendStop(outcome);
    }
}

// After the byte under way, if there is one.
void I2cController::SendStop(I2cOutcome& outcome) {
    const EepromNanoseconds at = std::max(now_, byteUntil_);
    const EepromNanoseconds bit = fast_ ? kFastBit : kSlowBit;
    if (transfer_ == Transfer::Reading && masterAcknowledged_) {
        const bool held = part_ != nullptr && part_->HoldsDataLow();
        outcome.broken.push_back(BrokenI2cRule(
            I2cRule::LastRead,
            std::string("STOP after a byte of a read that the controller acknowledged (LASTRD "
                        "was not set before the read that started it): the part drives the "
                        "next byte's first bit") +
                (held ? ", a 0, and the STOP cannot be made (BERR)" : "")));
        busError_ = held;
        if (!held && part_ != nullptr) {
            part_->Stop(at);
        }
    } else if (part_ != nullptr) {
        part_->Stop(at);
    }
    transfer_ = Transfer::Idle;
    masterAcknowledged_ = false;
    stopUntil_ = at + bit;
}

void I2cController::ByteUnderWay(bool acknowledged) {
    acknowledged_ = acknowledged;
    done_ = true;
    byteUntil_ = now_ + 9 * (fast_ ? kFastBit : kSlowBit);
}

void I2cController::WriteI2dat(std::uint8_t value, I2cOutcome& outcome) {
    if (now_ < byteUntil_) {
        outcome.broken.push_back(
            BrokenI2cRule(I2cRule::Done,
                          "I2DAT written while the byte before was still on the bus (DONE not "
                          "set yet): that byte is cut short"));
    }
    data_ = value;
    if (startAsked_) {
        if (now_ < stopUntil_) {
            outcome.broken.push_back(
                BrokenI2cRule(I2cRule::StopSent,
                              "a START sent while the STOP before it was still going out "
                              "(STOP still set): that STOP is lost"));
        }
        startAsked_ = false;
        bool acknowledged = false;
        if (part_ != nullptr) {
            part_->Start();
            // The part takes the address at the byte's end.
            acknowledged = part_->Address(value, now_ + 10 * (fast_ ? kFastBit : kSlowBit));
        }
        transfer_ = !acknowledged      ? Transfer::Unanswered
                    : (value & 1) != 0 ? Transfer::Reading
                                       : Transfer::Writing;
        masterAcknowledged_ = false;
        ByteUnderWay(acknowledged);
        return;
    }
    switch (transfer_) {
        case Transfer::Writing:
            ByteUnderWay(part_ != nullptr && part_->Write(value));
            return;
        case Transfer::Unanswered:
            ByteUnderWay(false);
            return;
        case Transfer::Reading:
        case Transfer::Idle:
            outcome.broken.push_back(BrokenI2cRule(
                I2cRule::Transfer, transfer_ == Transfer::Reading
                                       ? "I2DAT written during a read: the part drives the bus"
                                       : "I2DAT written with no transfer open (no START before "
                                         "it): no part listens"));
            ByteUnderWay(false);
            return;
    }
}

void I2cController::ReadI2dat(I2cOutcome& outcome) {
    if (now_ < byteUntil_) {
        outcome.broken.push_back(
            BrokenI2cRule(I2cRule::Done,
                          "I2DAT read while a byte was still on the bus (DONE not set yet): the "
                          "read took the byte before it"));
    }
    if (transfer_ != Transfer::Reading) {
        return;  // the last byte, read behind the STOP, or no read at all: nothing starts
    }
    // This read starts the next byte; LASTRD says the controller does not acknowledge it.
    const bool acknowledge = !lastRead_;
    data_ = part_ != nullptr ? part_->Read(acknowledge) : 0xFF;
    masterAcknowledged_ = acknowledge;
    ByteUnderWay(true);
}
