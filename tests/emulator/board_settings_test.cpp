// Where the firmware finds its settings block and which blocks it takes: each check of
// protocol/settings_block.h refuses what it is there to refuse.
#include "emulator/model/board_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/boot_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

BoardSettings Bench(bool withStrings = true) {
    BoardSettings settings;
    settings.latches = {1, 2, 3, 4, 5};
    settings.directions = {0xFF, 0, 0x0F, 0, 0x80};
    if (withStrings) {
        settings.serialDescriptor = AsciiStringDescriptor("SN-7");
        settings.nameDescriptor = AsciiStringDescriptor("left rig");
    }
    return settings;
}

Bytes Header(std::uint8_t kind) { return {kind, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, 0x40}; }

// A C2 image of records of these lengths (the last one CPUCS's), then what follows.
Bytes Load(const std::vector<unsigned>& lengths, const Bytes& behind) {
    Bytes image = Header(BOOT_IMAGE_LOAD);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const bool last = i + 1 == lengths.size();
        image.push_back(static_cast<std::uint8_t>((last ? BOOT_RECORD_LAST : 0) | lengths[i] >> 8));
        image.push_back(static_cast<std::uint8_t>(lengths[i]));
        image.push_back(last ? 0xE6 : 0x10);
        image.push_back(0x00);
        image.insert(image.end(), lengths[i], last ? 0x00 : 0x33);
    }
    image.insert(image.end(), behind.begin(), behind.end());
    return image;
}

Bytes Ids(const Bytes& behind) {
    Bytes image = Header(BOOT_IMAGE_IDS);
    image.insert(image.end(), behind.begin(), behind.end());
    return image;
}

Bytes Changed(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// A block whose CRC is right for the bytes it was changed to.
Bytes Recomputed(Bytes block) {
    const std::uint16_t crc = SettingsCrc(Bytes(block.begin(), block.end() - 2));
    block[block.size() - 2] = static_cast<std::uint8_t>(crc);
    block[block.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    return block;
}

std::optional<BoardSettings> Found(Bytes part, std::size_t size = 16384) {
    part.resize(size, 0xFF);
    return FindBoardSettings(
        [&part](unsigned address, unsigned count) -> std::optional<Bytes> {
            return Bytes(part.begin() + address, part.begin() + address + count);
        },
        part.size());
}

TEST(BoardSettingsTest, CrcIsTheOneTheHeaderNames) {
    const std::string check = "123456789";
    EXPECT_EQ(SettingsCrc(Bytes(check.begin(), check.end())), 0x29B1);
}

TEST(BoardSettingsTest, TakenBehindAnImageOrItsIds) {
    const Bytes block = SettingsBlock(Bench());
    for (const auto& [what, part] : std::vector<std::pair<std::string, Bytes>>{
             {"behind a C2 image's last record", Load({3, 1023, 200, 1}, block)},
             {"behind a C0 header", Ids(block)}}) {
        const auto settings = Found(part);
        ASSERT_TRUE(settings) << what;
        EXPECT_EQ(settings->serial, "SN-7") << what;
        EXPECT_EQ(settings->name, "left rig") << what;
        EXPECT_EQ(settings->serialDescriptor, AsciiStringDescriptor("SN-7")) << what;
        EXPECT_EQ(settings->latches, Bench().latches) << what;
        EXPECT_EQ(settings->directions, Bench().directions) << what;
    }
    const auto bare = Found(Load({1}, SettingsBlock(Bench(false))));
    ASSERT_TRUE(bare) << "a block without strings";
    EXPECT_TRUE(bare->serial.empty());
    EXPECT_TRUE(bare->nameDescriptor.empty());
}

TEST(BoardSettingsTest, RefusedWhereTheyAreNotOurs) {
    const Bytes block = SettingsBlock(Bench());
    const std::size_t serial = SETTINGS_STRINGS;
    const std::size_t name = serial + block[serial];
    std::vector<unsigned> endless(300, 1);  // more records than the firmware walks
    endless.back() = 1;
    const std::vector<std::pair<std::string, Bytes>> refused = {
        {"a blank part", {}},
        {"a part of zeros", Bytes(16384, 0)},
        {"a C2 image with nothing behind it", Load({3, 1}, {})},
        {"byte 0 neither C0 nor C2", Changed(Load({1}, block), 0, 0xC1)},
        {"a byte changed under the CRC", Load({1}, Changed(block, SETTINGS_LATCHES, 9))},
        {"the CRC changed", Load({1}, Changed(block, block.size() - 1, block.back() ^ 1))},
        {"another magic", Load({1}, Recomputed(Changed(block, 0, 'f')))},
        {"another version", Load({1}, Recomputed(Changed(block, SETTINGS_VERSION_OFFSET, 2)))},
        {"a length one longer",
         Load({1}, Recomputed(Changed(block, SETTINGS_LENGTH, block[SETTINGS_LENGTH] + 1)))},
        {"a string that is not a string descriptor",
         Load({1}, Recomputed(Changed(block, serial + 1, 2)))},
        {"a string of odd length", Load({1}, Recomputed(Changed(block, name, block[name] - 1)))},
        {"records that never end", Load(endless, block)},
    };
    for (const auto& [what, part] : refused) {
        EXPECT_FALSE(Found(part)) << what;
    }
    // The image ends at 251 of a 256-byte part: the block would run past its addresses.
    EXPECT_FALSE(Found(Load({239}, block), 256)) << "a block past a small part's end";
}

}  // namespace
