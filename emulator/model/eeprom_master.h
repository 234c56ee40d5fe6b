// What fx2-control's firmware does with the board's EEPROM (firmware/eeprom.c), step for step,
// done here on the part itself with the bus time each step would take: how the firmware finds
// the part, reads it, writes it in pages with their write cycles waited for, and tells its
// size. The board model answers the EEPROM requests with it, so that a host's tests see the
// firmware's behaviour, page writes and their waits included, without a simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "emulator/model/eeprom_part.h"

// The part as the firmware found it.
struct FoundEeprom {
    std::uint8_t busAddress = 0;  // 0x50 or 0x51
    unsigned addressBytes = 0;    // 1 or 2
    // The most bytes one page write takes (BOARD_EEPROM_INFO_PAGE).
    unsigned PageSize() const;
    // How far its addresses reach: 0x100 or 0x10000.
    unsigned long Span() const;
};

class EepromMaster {
public:
    // part: null for a board without one. The bus runs at 100 kHz, as the chip's I2C after reset.
    explicit EepromMaster(EepromPart* part);

    // The boot ROM's order: 0x50 (one-byte addresses), then 0x51 (two).
    std::optional<FoundEeprom> Find();
    // count bytes from address on; nothing if the part did not answer.
    std::optional<std::vector<std::uint8_t>> Read(const FoundEeprom& part, unsigned address,
                                                  unsigned count);
    // Page by page, each waited for; false at the first that failed (the pages before it stay
    // written).
    bool Write(const FoundEeprom& part, unsigned address, std::span<const std::uint8_t> bytes);
    // The size as log2 (eeprom_protocol.h's BOARD_EEPROM_INFO_SIZE tells how it is found);
    // nothing if the part stopped answering.
    std::optional<unsigned> SizeLog2(const FoundEeprom& part);

    // The bus time gone so far.
    EepromNanoseconds Now() const { return now_; }

private:
    bool Begin(std::uint8_t addressByte);
    bool Send(std::uint8_t byte);
    std::uint8_t Receive(bool acknowledge);
    void End();
    bool Addressed(const FoundEeprom& part, unsigned address);
    bool WritePage(const FoundEeprom& part, unsigned address, std::span<const std::uint8_t> bytes);

    EepromPart* part_;
    EepromNanoseconds now_ = 0;
};

// How often the firmware asks for the part after a page write before it gives up: more than the
// write cycle lasts at either bus speed.
inline constexpr unsigned kEepromPolls = 250;
