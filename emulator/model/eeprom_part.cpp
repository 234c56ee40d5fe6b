#include "emulator/model/eeprom_part.h"

#include <algorithm>

#include "protocol/eeprom_protocol.h"

namespace {

constexpr std::uint8_t kSmallPartsFirst = BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS;
constexpr std::uint8_t kSmallPartsLast = BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS + 7;

}  // namespace

std::optional<EepromKind> EepromKindOfSize(std::size_t size) {
    switch (size) {
        case 128:
        case 256:
            return EepromKind{size, 1, 8};
        case 4096:
        case 8192:
            return EepromKind{size, 2, 32};
        case 16384:
        case 32768:
            return EepromKind{size, 2, 64};
        case 65536:
            return EepromKind{size, 2, 128};
        default:
            return std::nullopt;
    }
}

EepromPart::EepromPart(Options options)
    : kind_(options.kind),
      writeProtected_(options.writeProtected),
      powerLossAfter_(options.powerLossAfter),
      written_(std::move(options.written)),
      powerLostCall_(std::move(options.powerLost)),
      contents_(std::move(options.contents)) {
    contents_.resize(kind_.size, 0xFF);
}

bool EepromPart::AnswersAt(std::uint8_t busAddress) const {
    return kind_.addressBytes == 1 ? busAddress >= kSmallPartsFirst && busAddress <= kSmallPartsLast
                                   : busAddress == BOARD_EEPROM_TWO_BYTE_BUS_ADDRESS;
}

void EepromPart::Start() {
    const std::lock_guard lock(mutex_);
    phase_ = Phase::Idle;
    latch_.clear();
}

bool EepromPart::Address(std::uint8_t addressByte, EepromNanoseconds now) {
    const std::lock_guard lock(mutex_);
    phase_ = Phase::Idle;
    latch_.clear();
    if (powerLost_ || now < busyUntil_ || !AnswersAt(addressByte >> 1)) {
        return false;
    }
    const bool reads = (addressByte & 1) != 0;
    phase_ = reads                     ? Phase::Reading
             : kind_.addressBytes == 2 ? Phase::HighAddress
                                       : Phase::LowAddress;
    return true;
}

bool EepromPart::Write(std::uint8_t byte) {
    const std::lock_guard lock(mutex_);
    const std::size_t mask = kind_.size - 1;
    switch (phase_) {
        case Phase::HighAddress:
            pointer_ = (static_cast<std::size_t>(byte) << 8) & mask;
            phase_ = Phase::LowAddress;
            return true;
        case Phase::LowAddress:
            pointer_ =
                ((kind_.addressBytes == 2 ? pointer_ & ~std::size_t{0xFF} : 0) | byte) & mask;
            pageStart_ = pointer_;
            phase_ = Phase::Writing;
            return true;
        case Phase::Writing: {
            const std::size_t page = pageStart_ & ~std::size_t{kind_.pageSize - 1};
            const std::size_t offset = (pageStart_ + latch_.size()) & (kind_.pageSize - 1);
            latch_.emplace_back(page + offset, byte);
            return true;
        }
        case Phase::Reading:
        case Phase::Released:
        case Phase::Idle:
            // A reading part drives the data line itself; an idle one was not addressed.
            return false;
    }
    return false;
}

std::uint8_t EepromPart::Read(bool masterAcknowledges) {
    const std::lock_guard lock(mutex_);
    if (phase_ != Phase::Reading) {
        return 0xFF;
    }
    const std::uint8_t byte = contents_[pointer_];
    pointer_ = (pointer_ + 1) & (kind_.size - 1);
    if (!masterAcknowledges) {
        phase_ = Phase::Released;
    }
    return byte;
}

bool EepromPart::HoldsDataLow() const {
    const std::lock_guard lock(mutex_);
    return phase_ == Phase::Reading && (contents_[pointer_] & 0x80) == 0;
}

void EepromPart::Stop(EepromNanoseconds now) {
    const std::lock_guard lock(mutex_);
    if (phase_ == Phase::Writing && !latch_.empty()) {
        WriteLatch(now);
    }
    phase_ = Phase::Idle;
    latch_.clear();
}

// Byte by byte in the order they came (a later byte at the same place wins), so that a power
// loss cuts the page where the count says.
void EepromPart::WriteLatch(EepromNanoseconds now) {
    if (writeProtected_ || powerLost_) {
        return;
    }
    std::size_t last = pageStart_;
    for (const auto& [address, byte] : latch_) {
        contents_[address] = byte;
        ++bytesWritten_;
        last = address;
        if (written_) {
            written_(address, std::span<const std::uint8_t>(&contents_[address], 1));
        }
        if (powerLossAfter_ && bytesWritten_ == *powerLossAfter_) {
            powerLost_ = true;
            if (powerLostCall_) {
                powerLostCall_();
            }
            return;
        }
    }
    const std::size_t page = pageStart_ & ~std::size_t{kind_.pageSize - 1};
    pointer_ = page + ((last + 1) & (kind_.pageSize - 1));
    busyUntil_ = now + kEepromWriteCycle;
}

bool EepromPart::PowerLost() const {
    const std::lock_guard lock(mutex_);
    return powerLost_;
}

void EepromPart::PoweredUp() {
    const std::lock_guard lock(mutex_);
    powerLost_ = false;
    phase_ = Phase::Idle;
    latch_.clear();
    busyUntil_ = 0;
}

unsigned long EepromPart::BytesWritten() const {
    const std::lock_guard lock(mutex_);
    return bytesWritten_;
}

std::vector<std::uint8_t> EepromPart::Contents() const {
    const std::lock_guard lock(mutex_);
    return contents_;
}
