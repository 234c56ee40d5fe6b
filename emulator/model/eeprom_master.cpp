#include "emulator/model/eeprom_master.h"

#include <algorithm>
#include <array>

#include "protocol/boot_image.h"
#include "protocol/eeprom_protocol.h"

namespace {

// At 100 kHz: a bit takes 10 us, a byte and its acknowledge 9 of them, a START or STOP about one.
constexpr EepromNanoseconds kBit = 10'000;
constexpr EepromNanoseconds kByte = 9 * kBit;

constexpr unsigned kSizeProbeBytes = 8;

}  // namespace

unsigned FoundEeprom::PageSize() const {
    return addressBytes == 1 ? BOARD_EEPROM_ONE_BYTE_PAGE : BOARD_EEPROM_TWO_BYTE_PAGE;
}

unsigned long FoundEeprom::Span() const {
    return addressBytes == 1 ? BOARD_EEPROM_ONE_BYTE_SPAN : BOARD_EEPROM_TWO_BYTE_SPAN;
}

EepromMaster::EepromMaster(EepromPart* part) : part_(part) {}

bool EepromMaster::Begin(std::uint8_t addressByte) {
    now_ += kBit + kByte;
    if (part_ == nullptr) {
        return false;
    }
    part_->Start();
    return part_->Address(addressByte, now_);
}

bool EepromMaster::Send(std::uint8_t byte) {
    now_ += kByte;
    return part_ != nullptr && part_->Write(byte);
}

std::uint8_t EepromMaster::Receive(bool acknowledge) {
    now_ += kByte;
    return part_ != nullptr ? part_->Read(acknowledge) : 0xFF;
}

void EepromMaster::End() {
    now_ += kBit;
    if (part_ != nullptr) {
        part_->Stop(now_);
    }
}

std::optional<FoundEeprom> EepromMaster::Find() {
    for (const FoundEeprom candidate : {FoundEeprom{BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS, 1},
                                        FoundEeprom{BOARD_EEPROM_TWO_BYTE_BUS_ADDRESS, 2}}) {
        const bool answered = Begin(static_cast<std::uint8_t>(candidate.busAddress << 1));
        End();
        if (answered) {
            return candidate;
        }
    }
    return std::nullopt;
}

// START, the address for a write and the part's address bytes: the pointer set.
bool EepromMaster::Addressed(const FoundEeprom& part, unsigned address) {
    if (!Begin(static_cast<std::uint8_t>(part.busAddress << 1))) {
        return false;
    }
    if (part.addressBytes == 2 && !Send(static_cast<std::uint8_t>(address >> 8))) {
        return false;
    }
    return Send(static_cast<std::uint8_t>(address));
}

std::optional<std::vector<std::uint8_t>> EepromMaster::Read(const FoundEeprom& part,
                                                            unsigned address, unsigned count) {
    std::vector<std::uint8_t> bytes;
    // A repeated START turns the write of the address into the read.
    const bool addressed =
        Addressed(part, address) && Begin(static_cast<std::uint8_t>(part.busAddress << 1 | 1));
    if (!addressed) {
        End();
        return std::nullopt;
    }
    for (unsigned i = 0; i < count; ++i) {
        bytes.push_back(Receive(i + 1 < count));
    }
    End();
    return bytes;
}

bool EepromMaster::WritePage(const FoundEeprom& part, unsigned address,
                             std::span<const std::uint8_t> bytes) {
    bool taken = Addressed(part, address);
    for (std::size_t i = 0; taken && i < bytes.size(); ++i) {
        taken = Send(bytes[i]);
    }
    End();
    if (!taken) {
        return false;
    }
    // The part answers its address again once the write cycle is over.
    for (unsigned poll = 0; poll < kEepromPolls; ++poll) {
        const bool ready = Begin(static_cast<std::uint8_t>(part.busAddress << 1));
        End();
        if (ready) {
            return true;
        }
    }
    return false;
}

bool EepromMaster::Write(const FoundEeprom& part, unsigned address,
                         std::span<const std::uint8_t> bytes) {
    const unsigned page = part.PageSize();
    while (!bytes.empty()) {
        const std::size_t count = std::min<std::size_t>(bytes.size(), page - address % page);
        if (!WritePage(part, address, bytes.first(count))) {
            return false;
        }
        address += static_cast<unsigned>(count);
        bytes = bytes.subspan(count);
    }
    return true;
}

std::optional<unsigned> EepromMaster::SizeLog2(const FoundEeprom& part) {
    const unsigned first = part.addressBytes == 1 ? 4 : 12;  // 16 bytes, 4 KB
    const unsigned largest = part.addressBytes == 1 ? 8 : 16;
    const auto start = Read(part, 0, kSizeProbeBytes);
    if (!start) {
        return std::nullopt;
    }
    std::vector<unsigned> repeats;
    for (unsigned log2 = first; log2 < largest; ++log2) {
        const auto there = Read(part, 1U << log2, kSizeProbeBytes);
        if (!there) {
            return std::nullopt;
        }
        if (*there == *start) {
            repeats.push_back(log2);
        }
    }
    const std::uint8_t boot = (*start)[0];
    if (repeats.empty() || boot == BOOT_IMAGE_IDS || boot == BOOT_IMAGE_LOAD) {
        return repeats.empty() ? largest : repeats.front();
    }
    // Bytes that repeat may be the same bytes or the same place: byte 0 changed for a moment
    // shows which, to a value that boots nothing as the one it replaces.
    const std::uint8_t marker = boot == 0x00 ? 0xFF : 0x00;
    const std::array<std::uint8_t, 1> marked = {marker};
    const std::array<std::uint8_t, 1> restored = {boot};
    if (!Write(part, 0, marked)) {
        return std::nullopt;
    }
    unsigned size = largest;
    for (const unsigned log2 : repeats) {
        const auto there = Read(part, 1U << log2, 1);
        if (!there) {
            return std::nullopt;
        }
        if ((*there)[0] == marker) {
            size = log2;
            break;
        }
    }
    if (!Write(part, 0, restored)) {
        return std::nullopt;
    }
    return size;
}
