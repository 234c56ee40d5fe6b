// The boot EEPROM through the C API, on the board model with a 24LC part on its bus: a flash in
// the order that keeps a half-written part from booting, the board that comes back with the
// serial number and name of its settings, every bad input refused before anything is written, a
// part that takes no write, and what the chip makes of a part's contents.
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/chip/firmware_image.h"
#include "protocol/eeprom_protocol.h"
#include "tests/support/boot_images.h"
#include "tests/support/eeprom_board.h"
#include "tests/support/library_board.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/three_request_board.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t k16K = 16384;

// A firmware of two runs of bytes, the first longer than a record takes.
FirmwareImage SmallFirmware() {
    FirmwareImage image;
    image.segments.push_back({0x0000, Bytes(1500, 0x11)});
    image.segments.push_back({0x2000, Bytes(40, 0x22)});
    image.segments[0].bytes[0] = 0x02;
    return image;
}

struct Firmware {
    ScratchFolder folder;
    std::string path = folder.Write("firmware.ihx", SmallFirmware().ToIntelHex());
};

fx2_eeprom_settings Bench() {
    fx2_eeprom_settings settings{};
    settings.serial = "RIG1";
    settings.name = "bench 2";
    settings.power_on.outputs[FX2_PORT_B] = 0xFF;
    settings.power_on.levels[FX2_PORT_B] = 0x05;
    return settings;
}

Bytes Built(const char* firmware, const fx2_eeprom_settings* settings) {
    unsigned char* image = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(fx2_eeprom_build_image(firmware, settings, &image, &length), FX2_OK)
        << fx2_last_reason();
    Bytes bytes(image, image + length);
    fx2_eeprom_free_image(image);
    return bytes;
}

// An EEPROM write as the wire shows it: where it starts and what it carries.
struct PartWrite {
    unsigned address;
    Bytes data;
    friend bool operator==(const PartWrite&, const PartWrite&) = default;
};

std::vector<PartWrite> PartWrites(const std::vector<WireRequest>& wire) {
    std::vector<PartWrite> writes;
    for (const WireRequest& sent : wire) {
        if (sent.setup.requestType == BOARD_REQUEST_TYPE_OUT &&
            sent.setup.request == BOARD_EEPROM_REQUEST) {
            writes.push_back({sent.setup.value, sent.data});
        }
    }
    return writes;
}

struct Progress {
    std::vector<std::string> said;
    static void Hear(const char* doing, std::size_t done, std::size_t total, void* self) {
        static_cast<Progress*>(self)->said.push_back(
            std::string(doing) + " " + std::to_string(done) + "/" + std::to_string(total));
    }
};

TEST(LibraryEeprom, AFlashGoesInTheSafeOrderAndTheBoardComesBackWithItsSettings) {
    const Firmware firmware;
    EepromBoardForTest board(PartOfSize(k16K));
    const fx2_eeprom_settings settings = Bench();
    const Bytes image = Built(firmware.path.c_str(), &settings);
    Progress progress;
    {
        const LibraryBoard opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        ASSERT_EQ(fx2_eeprom_flash(opened.board, firmware.path.c_str(), &settings, Progress::Hear,
                                   &progress),
                  FX2_OK)
            << fx2_last_reason();
    }
    const Bytes contents = board.Contents();
    EXPECT_EQ(Bytes(contents.begin(), contents.begin() + static_cast<long>(image.size())), image);

    // Byte 0 first to a value that boots nothing, the rest from byte 8 on in order, then the
    // header's bytes 1 to 7; byte 0's own value only once all of it reads back right.
    const std::vector<PartWrite> writes = PartWrites(board.Emulated().Wire());
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes.front(), (PartWrite{0, {0xFF}}));
    EXPECT_EQ(writes[1].address, 8u);
    std::size_t next = 8;
    std::size_t at = 1;
    for (; at < writes.size() && writes[at].address >= 8; ++at) {
        EXPECT_EQ(writes[at].address, next);
        EXPECT_LE(writes[at].data.size(), 64u);
        next += writes[at].data.size();
    }
    EXPECT_EQ(next, image.size());
    ASSERT_EQ(at + 2, writes.size());
    EXPECT_EQ(writes[at], (PartWrite{1, Bytes(image.begin() + 1, image.begin() + 8)}));
    EXPECT_EQ(writes[at + 1], (PartWrite{0, {BOOT_IMAGE_LOAD}}));
    const std::string length = std::to_string(image.size());
    EXPECT_EQ(progress.said.back(), "reading back " + length + "/" + length);
    EXPECT_THAT(progress.said, ::testing::Contains("writing " + length + "/" + length));

    // At its next power-up the board names itself from the settings and drives its outputs.
    board.Emulated().Board().Unplug();
    board.Emulated().Board().Replug();
    fx2_board_info* boards = nullptr;
    std::size_t count = 0;
    ASSERT_EQ(fx2_list_boards(&boards, &count), FX2_OK) << fx2_last_reason();
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(boards[0].serial, "RIG1");
    EXPECT_STREQ(boards[0].name, "bench 2");
    EXPECT_STREQ(boards[0].product, "fx2-control board");
    fx2_free_board_list(boards);
    const LibraryBoard bySerial("serial:RIG1");
    ASSERT_EQ(bySerial.status, FX2_OK) << fx2_last_reason();
    fx2_board_state state{};
    ASSERT_EQ(fx2_read_state(bySerial.board, &state), FX2_OK) << fx2_last_reason();
    EXPECT_THAT(state.outputs, ElementsAre(0, 0xFF, 0, 0, 0));
    EXPECT_THAT(state.latches, ElementsAre(0, 0x05, 0, 0, 0));
    fx2_eeprom_part part{};
    ASSERT_EQ(fx2_eeprom_info(bySerial.board, &part), FX2_OK) << fx2_last_reason();
    EXPECT_EQ(part.bus_address, 0x51u);
    EXPECT_EQ(part.size, k16K);
    EXPECT_EQ(part.took_settings, 1);
    fx2_eeprom_contents next_boot{};
    ASSERT_EQ(fx2_eeprom_next_boot(bySerial.board, &next_boot), FX2_OK) << fx2_last_reason();
    EXPECT_EQ(next_boot.boot, FX2_BOOT_FIRMWARE);
    EXPECT_EQ(next_boot.records, 4u);  // 1,023 and 477 bytes at 0, 40 at 0x2000, CPUCS's
    EXPECT_EQ(next_boot.loaded, 1540u);
    EXPECT_EQ(next_boot.config, 0x41u);
    EXPECT_EQ(next_boot.length, image.size());
    EXPECT_STREQ(next_boot.serial, "RIG1");
    EXPECT_STREQ(next_boot.name, "bench 2");
    EXPECT_THAT(next_boot.power_on.levels, ElementsAre(0, 0x05, 0, 0, 0));
}

// Everything a person may get wrong is refused with its reason before a byte goes to the part.
TEST(LibraryEeprom, BadInputIsRefusedAndNothingIsWritten) {
    const Firmware firmware;
    const ScratchFolder files;
    const std::string notHex = files.Write("notes.txt", "relay1 = B0\n");
    FirmwareImage outside;
    outside.segments.push_back({0x3FF8, Bytes(16, 0x33)});
    const std::string beyondRam = files.Write("beyond.ihx", outside.ToIntelHex());
    const std::string tooLong(127, 'S');
    const Bytes hexFile(300, ':');
    const std::size_t flashed = Built(firmware.path.c_str(), nullptr).size() + 45;
    // A C2 image whose one record loads past the RAM's end.
    Bytes broken = BootHeader(BOOT_IMAGE_LOAD, 0x04B4, 0x8613, 0, 0x41);
    broken.insert(broken.end(), {0x00, 0x10, 0x3F, 0xF8});
    broken.insert(broken.end(), 16, 0x00);
    broken.insert(broken.end(), {0x80, 0x01, 0xE6, 0x00, 0x00});

    const auto flash = [](fx2_board* board, fx2_eeprom_settings settings, const char* path) {
        return fx2_eeprom_flash(board, path, &settings, nullptr, nullptr);
    };
    const auto write = [](fx2_board* board, const Bytes& bytes) {
        return fx2_eeprom_write(board, bytes.data(), bytes.size(), nullptr, nullptr);
    };
    fx2_eeprom_settings longSerial = Bench();
    longSerial.serial = tooLong.c_str();
    fx2_eeprom_settings spaced = Bench();
    spaced.serial = "RIG 1";
    // U+012D ends in the byte of '-': a character the rule must judge whole, not by its low byte.
    fx2_eeprom_settings beyondAscii = Bench();
    beyondAscii.serial = "RIG\u012D1";
    fx2_eeprom_settings controlled = Bench();
    controlled.name = "bench\x1b[2J";
    fx2_eeprom_settings levelOfAnInput = Bench();
    levelOfAnInput.power_on.levels[FX2_PORT_D] = 0x08;
    const struct {
        const char* what;
        std::size_t partSize;
        std::function<int(fx2_board*)> call;
        std::string reason;
    } cases[] = {
        {"an image larger than the part", 256,
         [&](fx2_board* b) { return flash(b, Bench(), firmware.path.c_str()); },
         std::to_string(flashed) + " bytes do not fit the board's EEPROM of 256 bytes"},
        {"a serial too long for a USB string", k16K,
         [&](fx2_board* b) { return flash(b, longSerial, firmware.path.c_str()); },
         "the serial number 'SSS"},
        {"a serial a device name would not keep", k16K,
         [&](fx2_board* b) { return flash(b, spaced, firmware.path.c_str()); },
         "the serial number 'RIG 1' holds a character a device name would not keep"},
        {"a serial with a letter beyond ASCII", k16K,
         [&](fx2_board* b) { return flash(b, beyondAscii, firmware.path.c_str()); },
         "the serial number 'RIG\u012D1' holds a character a device name would not keep"},
        {"a name with a control character", k16K,
         [&](fx2_board* b) { return flash(b, controlled, firmware.path.c_str()); },
         "the name 'bench?[2J' holds a control character"},
        {"a level for a line that stays an input", k16K,
         [&](fx2_board* b) { return flash(b, levelOfAnInput, firmware.path.c_str()); },
         "line D3 is an input at power-up: a level for it would drive nothing"},
        {"a firmware that is no Intel HEX", k16K,
         [&](fx2_board* b) { return flash(b, Bench(), notHex.c_str()); },
         notHex + ":1: not an Intel HEX record"},
        {"a firmware outside the RAM", k16K,
         [&](fx2_board* b) { return flash(b, Bench(), beyondRam.c_str()); },
         beyondRam + ":1: data at 0x3FF8 to 0x4007 lies outside the chip's RAM"},
        {"a file that is no image", k16K, [&](fx2_board* b) { return write(b, hexFile); },
         "no boot image: its first byte is 0x3A, neither 0xC0 nor 0xC2, and its 300 bytes are "
         "not the part's 16384, as a backup's are (an Intel HEX file is a firmware: flash "
         "writes one)"},
        {"a C2 image loading outside the RAM", k16K, [&](fx2_board* b) { return write(b, broken); },
         "no boot image: record 1, at byte 8, loads 0x3FF8 to 0x4007, outside the chip's RAM"},
    };
    for (const auto& c : cases) {
        EepromBoardForTest board(PartOfSize(c.partSize));
        const LibraryBoard opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        EXPECT_EQ(c.call(opened.board), FX2_ERROR_INVALID_ARGUMENT) << c.what;
        EXPECT_THAT(fx2_last_reason(), StartsWith(c.reason)) << c.what;
        EXPECT_THAT(PartWrites(board.Emulated().Wire()), ::testing::IsEmpty()) << c.what;
        EXPECT_EQ(board.Contents(), Bytes(c.partSize, 0xFF)) << c.what;
    }
}

TEST(LibraryEeprom, ABackupIsCheckedAgainstThePartAndPutBackWhole) {
    Bytes ids = BootHeader(BOOT_IMAGE_IDS, 0x1234, 0x5678, 0x0001, 0);
    EepromBoardForTest board(PartOfSize(256));
    const LibraryBoard opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    fx2_board* b = opened.board;
    ASSERT_EQ(fx2_eeprom_write(b, ids.data(), ids.size(), nullptr, nullptr), FX2_OK)
        << fx2_last_reason();

    Bytes backup(256);
    Progress progress;
    ASSERT_EQ(fx2_eeprom_read(b, 0, backup.data(), backup.size(), Progress::Hear, &progress),
              FX2_OK)
        << fx2_last_reason();
    EXPECT_EQ(backup, board.Contents());
    EXPECT_THAT(progress.said, ElementsAre("reading 64/256", "reading 128/256", "reading 192/256",
                                           "reading 256/256"));
    EXPECT_EQ(fx2_eeprom_check_backup(b, backup.data(), backup.size(), nullptr, nullptr), FX2_OK)
        << fx2_last_reason();
    Bytes changed = backup;
    changed[5] = 0x99;
    EXPECT_EQ(fx2_eeprom_check_backup(b, changed.data(), changed.size(), nullptr, nullptr),
              FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_STREQ(fx2_last_reason(),
                 "the backup is not this board's EEPROM as it is now: byte 0x0005 differs (0x99 "
                 "in the backup, 0x01 on the part)");
    EXPECT_EQ(fx2_eeprom_check_backup(b, backup.data(), 128, nullptr, nullptr),
              FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(),
                StartsWith("the backup holds 128 bytes, the board's EEPROM 256"));
    std::size_t difference = 0;
    EXPECT_EQ(fx2_eeprom_verify(b, ids.data(), ids.size(), &difference, nullptr, nullptr), 1);
    EXPECT_EQ(fx2_eeprom_verify(b, changed.data(), 8, &difference, nullptr, nullptr), 0);
    EXPECT_EQ(difference, 5u);
    EXPECT_EQ(fx2_eeprom_read(b, 200, backup.data(), 57, nullptr, nullptr),
              FX2_ERROR_INVALID_ARGUMENT);

    ASSERT_EQ(fx2_eeprom_erase(b, nullptr, nullptr), FX2_OK) << fx2_last_reason();
    EXPECT_EQ(board.Contents(), Bytes(256, 0xFF));
    // A backup of the whole part goes back whatever it holds.
    Bytes odd(256, 0x5A);
    ASSERT_EQ(fx2_eeprom_write(b, odd.data(), odd.size(), nullptr, nullptr), FX2_OK)
        << fx2_last_reason();
    EXPECT_EQ(board.Contents(), odd);
    fx2_eeprom_contents next{};
    ASSERT_EQ(fx2_eeprom_next_boot(b, &next), FX2_OK) << fx2_last_reason();
    EXPECT_EQ(next.boot, FX2_BOOT_BLANK);
}

TEST(LibraryEeprom, AWriteProtectedPartKeepsWhatItHeldAndTheWriteFails) {
    const Firmware firmware;
    EepromPart::Options options = PartOfSize(k16K);
    options.contents = Bytes(k16K, 0xFF);
    const Bytes ids = BootHeader(BOOT_IMAGE_IDS, 0x1234, 0x5678, 0x0001, 0);
    std::copy(ids.begin(), ids.end(), options.contents.begin());
    options.writeProtected = true;
    EepromBoardForTest board(options);
    const LibraryBoard opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    const fx2_eeprom_settings settings = Bench();
    EXPECT_EQ(fx2_eeprom_flash(opened.board, firmware.path.c_str(), &settings, nullptr, nullptr),
              FX2_ERROR_IO);
    EXPECT_STREQ(fx2_last_reason(),
                 "writing the EEPROM: byte 0x0001 reads back 0x34 where 0xB4 was written (a "
                 "write-protected part keeps its bytes); its byte 0 still says what the board "
                 "boots at its next power-up");
    EXPECT_EQ(board.Contents(), options.contents);
    // Nothing past the comparison: byte 0 is never given the new image's value.
    EXPECT_NE(PartWrites(board.Emulated().Wire()).back(), (PartWrite{0, {BOOT_IMAGE_LOAD}}));
}

TEST(LibraryEeprom, BoardsWithoutAPartOrTheRequestsRefuseWithTheReason) {
    Bytes data(8);
    {
        EmulatedBoardForTest emulated;  // the model, no part on its bus
        const LibraryBoard opened;
        fx2_eeprom_part part{};
        part.size = 99;
        ASSERT_EQ(fx2_eeprom_info(opened.board, &part), FX2_OK) << fx2_last_reason();
        EXPECT_EQ(part.bus_address, 0u);
        EXPECT_EQ(part.size, 0u);
        EXPECT_EQ(fx2_eeprom_read(opened.board, 0, data.data(), data.size(), nullptr, nullptr),
                  FX2_ERROR_NOT_OFFERED);
        EXPECT_STREQ(fx2_last_reason(),
                     "reading the EEPROM: the board has no EEPROM (none answers on its I2C bus, "
                     "at 0x50 or 0x51)");
    }
    EmulatedBoardForTest emulated(ThreeRequestBoard());
    const LibraryBoard opened;
    EXPECT_EQ(fx2_eeprom_erase(opened.board, nullptr, nullptr), FX2_ERROR_NOT_OFFERED);
    EXPECT_STREQ(fx2_last_reason(),
                 "asking the board about its EEPROM: the board's firmware does not offer the boot "
                 "EEPROM; load fx2-control's firmware");
}

// What the chip makes of a part's contents, as its boot ROM reads them.
TEST(LibraryEeprom, ContentsAreDescribedAsTheBootRomReadsThem) {
    const Firmware firmware;
    const fx2_eeprom_settings settings = Bench();
    const Bytes flashed = Built(firmware.path.c_str(), &settings);
    const Bytes bare = Built(firmware.path.c_str(), nullptr);
    Bytes cutShort(flashed.begin(), flashed.begin() + 600);
    Bytes heldInReset = bare;
    heldInReset.back() = 0x01;
    Bytes badCrc = flashed;
    badCrc.back() ^= 0xFF;
    const struct {
        const char* what;
        Bytes contents;
        fx2_boot boot;
        int hasSettings;
        std::string reason;
    } cases[] = {
        {"blank", Bytes(256, 0xFF), FX2_BOOT_BLANK, 0, ""},
        {"nothing at all", {}, FX2_BOOT_BLANK, 0, ""},
        {"IDs", BootHeader(BOOT_IMAGE_IDS, 0x1234, 0x5678, 1, 0), FX2_BOOT_IDS, 0, ""},
        {"a header cut short",
         {BOOT_IMAGE_IDS, 0x34},
         FX2_BOOT_BROKEN,
         0,
         "the header is cut short: 2 of its 8 bytes"},
        {"our firmware with settings", flashed, FX2_BOOT_FIRMWARE, 1, ""},
        {"without", bare, FX2_BOOT_FIRMWARE, 0, ""},
        {"settings whose CRC fails", badCrc, FX2_BOOT_FIRMWARE, 0, ""},
        {"records cut short", cutShort, FX2_BOOT_BROKEN, 0,
         "record 1, at byte 8, runs past the end of the contents"},
        {"the CPU held in reset", heldInReset, FX2_BOOT_BROKEN, 0,
         "the last record, at byte 1560, does not let the CPU run"},
    };
    for (const auto& c : cases) {
        fx2_eeprom_contents described{};
        ASSERT_EQ(fx2_eeprom_describe(c.contents.data(), c.contents.size(), &described), FX2_OK)
            << c.what;
        EXPECT_EQ(described.boot, c.boot) << c.what;
        EXPECT_EQ(described.has_settings, c.hasSettings) << c.what;
        if (!c.reason.empty()) {
            EXPECT_THAT(fx2_last_reason(), StartsWith(c.reason)) << c.what;
        }
    }
    fx2_eeprom_contents ids{};
    const Bytes header = BootHeader(BOOT_IMAGE_IDS, 0x1234, 0x5678, 0x0102, 0);
    ASSERT_EQ(fx2_eeprom_describe(header.data(), header.size(), &ids), FX2_OK);
    EXPECT_EQ(ids.vid, 0x1234);
    EXPECT_EQ(ids.pid, 0x5678);
    EXPECT_EQ(ids.did, 0x0102);
}

}  // namespace
