#include "emulator/model/board_settings.h"

#include <algorithm>

#include "emulator/model/board_strings.h"
#include "emulator/model/string_descriptor.h"
#include "protocol/boot_image.h"

namespace {

// The firmware walks at most this many records to the end of a C2 image; a part whose image has
// more (or whose records never end) holds no settings for it.
constexpr unsigned kMostRecords = 255;

// Where the block starts: behind a C2 image's last record, behind a C0 image's header.
std::optional<unsigned long> BlockAddress(const EepromReader& read, unsigned long span) {
    const auto header = read(0, BOOT_IMAGE_HEADER_LENGTH);
    if (!header) {
        return std::nullopt;
    }
    unsigned long at = BOOT_IMAGE_HEADER_LENGTH;
    if ((*header)[0] == BOOT_IMAGE_IDS) {
        return at;
    }
    if ((*header)[0] != BOOT_IMAGE_LOAD) {
        return std::nullopt;
    }
    for (unsigned record = 0; record < kMostRecords; ++record) {
        if (at + BOOT_RECORD_HEADER_LENGTH > span) {
            return std::nullopt;
        }
        const auto fields = read(static_cast<unsigned>(at), BOOT_RECORD_HEADER_LENGTH);
        if (!fields) {
            return std::nullopt;
        }
        const auto length =
            static_cast<unsigned>(((*fields)[0] & BOOT_RECORD_LENGTH_HIGH) << 8 | (*fields)[1]);
        at += BOOT_RECORD_HEADER_LENGTH + length;
        if (((*fields)[0] & BOOT_RECORD_LAST) != 0) {
            return at;
        }
    }
    return std::nullopt;
}

// A string descriptor, or the one byte 0 for none, at address: its bytes, nothing when it is
// neither.
std::optional<std::vector<std::uint8_t>> StringAt(const EepromReader& read, unsigned long address,
                                                  unsigned long span) {
    if (address + 1 > span) {
        return std::nullopt;
    }
    const auto length = read(static_cast<unsigned>(address), 1);
    if (!length) {
        return std::nullopt;
    }
    const unsigned count = (*length)[0];
    if (count == SETTINGS_NO_STRING) {
        return std::vector<std::uint8_t>{0};
    }
    if (count < 4 || count % 2 != 0 || count > SETTINGS_STRING_MOST || address + count > span) {
        return std::nullopt;
    }
    auto descriptor = read(static_cast<unsigned>(address), count);
    if (!descriptor || (*descriptor)[1] != SETTINGS_STRING_DESCRIPTOR) {
        return std::nullopt;
    }
    return descriptor;
}

}  // namespace

std::uint16_t SettingsCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = SETTINGS_CRC_INITIAL;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>(
                (crc & 0x8000) != 0 ? crc << 1 ^ SETTINGS_CRC_POLYNOMIAL : crc << 1);
        }
    }
    return crc;
}

std::optional<BoardSettings> FindBoardSettings(const EepromReader& read, unsigned long span) {
    const auto at = BlockAddress(read, span);
    if (!at || *at + SETTINGS_STRINGS > span) {
        return std::nullopt;
    }
    const auto head = read(static_cast<unsigned>(*at), SETTINGS_STRINGS);
    if (!head) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t>& block = *head;
    const auto length =
        static_cast<unsigned>(block[SETTINGS_LENGTH] | block[SETTINGS_LENGTH + 1] << 8);
    const bool ours = block[SETTINGS_MAGIC] == SETTINGS_MAGIC_0 &&
                      block[SETTINGS_MAGIC + 1] == SETTINGS_MAGIC_1 &&
                      block[SETTINGS_MAGIC + 2] == SETTINGS_MAGIC_2 &&
                      block[SETTINGS_MAGIC + 3] == SETTINGS_MAGIC_3 &&
                      block[SETTINGS_VERSION_OFFSET] == SETTINGS_VERSION &&
                      length >= SETTINGS_SHORTEST && length <= SETTINGS_LONGEST;
    if (!ours) {
        return std::nullopt;
    }
    const auto serial = StringAt(read, *at + SETTINGS_STRINGS, span);
    const auto name =
        serial ? StringAt(read, *at + SETTINGS_STRINGS + serial->size(), span) : std::nullopt;
    if (!name || SETTINGS_STRINGS + serial->size() + name->size() + SETTINGS_CRC_LENGTH != length) {
        return std::nullopt;
    }
    const auto crc =
        read(static_cast<unsigned>(*at + length - SETTINGS_CRC_LENGTH), SETTINGS_CRC_LENGTH);
    std::vector<std::uint8_t> covered = block;
    covered.insert(covered.end(), serial->begin(), serial->end());
    covered.insert(covered.end(), name->begin(), name->end());
    if (!crc || SettingsCrc(covered) != ((*crc)[0] | (*crc)[1] << 8)) {
        return std::nullopt;
    }
    BoardSettings settings;
    std::copy_n(block.begin() + SETTINGS_LATCHES, SETTINGS_PORT_COUNT, settings.latches.begin());
    std::copy_n(block.begin() + SETTINGS_DIRECTIONS, SETTINGS_PORT_COUNT,
                settings.directions.begin());
    if (serial->size() > 1) {
        settings.serialDescriptor = *serial;
        settings.serial = StringDescriptorText(*serial);
    }
    if (name->size() > 1) {
        settings.nameDescriptor = *name;
        settings.name = StringDescriptorText(*name);
    }
    return settings;
}

std::vector<std::uint8_t> AsciiStringDescriptor(std::string_view text) {
    return StringDescriptor(text);
}

std::vector<std::uint8_t> SettingsBlock(const BoardSettings& settings) {
    std::vector<std::uint8_t> block = {SETTINGS_MAGIC_0,
                                       SETTINGS_MAGIC_1,
                                       SETTINGS_MAGIC_2,
                                       SETTINGS_MAGIC_3,
                                       SETTINGS_VERSION,
                                       0,
                                       0};
    block.insert(block.end(), settings.latches.begin(), settings.latches.end());
    block.insert(block.end(), settings.directions.begin(), settings.directions.end());
    for (const auto* descriptor : {&settings.serialDescriptor, &settings.nameDescriptor}) {
        if (descriptor->empty()) {
            block.push_back(SETTINGS_NO_STRING);
        } else {
            block.insert(block.end(), descriptor->begin(), descriptor->end());
        }
    }
    const std::size_t length = block.size() + SETTINGS_CRC_LENGTH;
    block[SETTINGS_LENGTH] = static_cast<std::uint8_t>(length & 0xFF);
    block[SETTINGS_LENGTH + 1] = static_cast<std::uint8_t>(length >> 8);
    const std::uint16_t crc = SettingsCrc(block);
    block.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    block.push_back(static_cast<std::uint8_t>(crc >> 8));
    return block;
}
