// fx2ctl eeprom through the library to the board model with a 24LC part: what info says before
// and after a flash, the backup it wants before it writes (checked against the part), the file
// read and written back, and bad input refused before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/chip/firmware_image.h"
#include "protocol/eeprom_protocol.h"
#include "tests/cli/fx2ctl_in_process.h"
#include "tests/support/boot_images.h"
#include "tests/support/eeprom_board.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/three_request_board.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::string>;

constexpr std::size_t k16K = 16384;

class Fx2ctlEeprom : public ::testing::Test {
protected:
    Fx2ctlEeprom() {
        FirmwareImage image;
        image.segments.push_back({0x0000, Bytes(1200, 0x11)});
        firmware_ = files_.Write("firmware.ihx", image.ToIntelHex());
    }

    std::string File(const std::string& name) const { return (files_.path / name).string(); }
    void Save(const std::string& name, const Bytes& bytes) const {
        std::ofstream(File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Load(const std::string& name) const {
        std::ifstream file(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    Words Flash(Words more = {}) const {
        Words words = {"eeprom", "flash", "--firmware", firmware_};
        words.insert(words.end(), more.begin(), more.end());
        return words;
    }

    ScratchFolder files_;
    std::string firmware_;
};

// The EEPROM requests a board received: what fx2ctl sent it of its own.
std::vector<SetupPacket> EepromRequests(const EmulatedBoardForTest& emulated) {
    std::vector<SetupPacket> sent;
    for (const SetupPacket& setup : emulated.Requests()) {
        if (setup.request == BOARD_EEPROM_REQUEST && (setup.requestType & 0x60) == 0x40) {
            sent.push_back(setup);
        }
    }
    return sent;
}

bool Writes(const std::vector<SetupPacket>& requests) {
    for (const SetupPacket& setup : requests) {
        if (setup.requestType == BOARD_REQUEST_TYPE_OUT) {
            return true;
        }
    }
    return false;
}

TEST_F(Fx2ctlEeprom, InfoSaysWhatTheBoardBootsBeforeAndAfterAFlash) {
    EepromBoardForTest board(PartOfSize(k16K));
    const Ran blank = Fx2ctl({"eeprom", "info"});
    EXPECT_EQ(blank.status, 0) << blank.err;
    EXPECT_EQ(blank.out,
              "part: 16384 bytes at I2C 0x51, two-byte addresses, written 32 bytes at a time\n"
              "at power-up: the boot ROM found a part of two-byte addresses; the firmware took no "
              "settings\n"
              "next power-up: a blank chip (04b4:8613): the EEPROM boots nothing\n"
              "settings: none\n");

    const Ran flashed =
        Fx2ctl(Flash({"--force", "--serial", "RIG1", "--name", "bench 2", "--power-on", "B0=1",
                      "--power-on", "B1=off", "--power-on", "A3=input"}));
    EXPECT_EQ(flashed.status, 0) << flashed.err;
    EXPECT_EQ(flashed.err, "");  // no terminal: no progress line
    const std::string nextBoot =
        "next power-up: the EEPROM's firmware, 1200 bytes in 3 records, run with config 0x41 "
        "(I2C at 400 kHz, off the bus until the firmware connects)\n"
        "settings: serial RIG1, name \"bench 2\", outputs at power-up: B0=1 B1=0\n";
    EXPECT_EQ(flashed.out, "wrote 1266 bytes of the EEPROM, read back and compared\n" + nextBoot);

    board.Emulated().Board().Unplug();
    board.Emulated().Board().Replug();
    const Ran after = Fx2ctl({"--board", "serial:RIG1", "eeprom", "info"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_THAT(after.out, HasSubstr("the firmware took its settings\n" + nextBoot));
    EXPECT_EQ(Fx2ctl({"list"}).out,
              "0  1-1  04b4:8613  fx2-control board  serial RIG1  name bench 2\n");
}

TEST_F(Fx2ctlEeprom, WritingWantsABackupOfThisVeryBoardOrForce) {
    EepromBoardForTest board(PartOfSize(256));
    const Bytes ids = BootHeader(BOOT_IMAGE_IDS, 0x1234, 0x5678, 1, 0);
    Save("ids.bin", ids);
    for (const Words& words :
         {Words{"eeprom", "write", File("ids.bin")}, Flash(), Words{"eeprom", "erase"}}) {
        const Ran refused = Fx2ctl(words);
        EXPECT_EQ(refused.status, 2);
        EXPECT_THAT(refused.err,
                    HasSubstr("overwrites what the board's EEPROM holds: make a backup "
                              "of it first (fx2ctl eeprom read FILE) and name it "
                              "(--backup FILE), or give --force\n"));
    }
    EXPECT_THAT(board.Emulated().Requests(), IsEmpty());

    const Ran read = Fx2ctl({"eeprom", "read", File("backup.bin")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "read the whole EEPROM, 256 bytes, into '" + File("backup.bin") + "'\n");
    EXPECT_EQ(Load("backup.bin"), board.Contents());
    const Ran written =
        Fx2ctl({"eeprom", "write", File("ids.bin"), "--backup", File("backup.bin")});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out,
              "wrote 8 bytes of the EEPROM, read back and compared\n"
              "next power-up: a blank chip with the EEPROM's IDs 1234:5678, release 0x0001\n");
    // The backup was of the part as it was: now it is no longer, and nothing more is written.
    const std::size_t before = EepromRequests(board.Emulated()).size();
    const Ran stale = Fx2ctl({"eeprom", "erase", "--backup", File("backup.bin")});
    EXPECT_EQ(stale.status, 1);
    EXPECT_EQ(
        stale.err,
        "fx2-control: the backup is not this board's EEPROM as it is now: byte 0x0000 differs "
        "(0xFF in the backup, 0xC0 on the part)\n"
        "fx2ctl: checking the backup '" +
            File("backup.bin") + "' before eeprom erase (nothing was written) failed\n");
    const std::vector<SetupPacket> requests = EepromRequests(board.Emulated());
    EXPECT_FALSE(Writes({requests.begin() + static_cast<long>(before), requests.end()}));

    EXPECT_EQ(Fx2ctl({"eeprom", "verify", File("ids.bin")}).out,
              "the EEPROM holds the 8 bytes of '" + File("ids.bin") + "'\n");
    const Ran differs = Fx2ctl({"eeprom", "verify", File("backup.bin")});
    EXPECT_EQ(differs.status, 1);
    EXPECT_EQ(differs.err, "fx2ctl: the EEPROM differs from '" + File("backup.bin") +
                               "' at byte 0x0000 (0xFF in the file, 0xC0 on the part)\n");
    // Put back as it was.
    EXPECT_EQ(Fx2ctl({"eeprom", "write", File("backup.bin"), "--force"}).status, 0);
    EXPECT_EQ(board.Contents(), Bytes(256, 0xFF));
}

TEST_F(Fx2ctlEeprom, BadInputIsRefusedBeforeAnythingIsSent) {
    Save("text.txt", Bytes{'h', 'i', '\n'});
    const std::string longSerial(127, 'S');
    const struct {
        Words words;
        std::string said;
    } cases[] = {
        {{"eeprom"},
         "fx2ctl: eeprom needs what to do: info, read FILE, write FILE, verify FILE, flash or "
         "erase\n"},
        {{"eeprom", "burn"}, "fx2ctl: unknown eeprom action 'burn': expected info, read FILE"},
        {{"eeprom", "read"}, "fx2ctl: eeprom read needs a FILE\n"},
        {{"eeprom", "info", "x"}, "fx2ctl: unexpected argument 'x' after eeprom info\n"},
        {{"eeprom", "write", "x", "--serial", "S"},
         "fx2ctl: --serial goes with eeprom flash, not with eeprom write\n"},
        {{"eeprom", "info", "--force"},
         "fx2ctl: --force goes with eeprom write, flash and erase, not with eeprom info\n"},
        {{"eeprom", "erase", "--force", "--backup", "b"},
         "fx2ctl: --backup and --force exclude each other\n"},
        {{"--mode", "0954", "eeprom", "info"},
         "fx2ctl: --mode does not go with eeprom, which sends no mode word\n"},
        {Flash({"--force", "--power-on", "B0"}),
         "fx2ctl: 'B0' has no LEVEL: --power-on takes LINE=LEVEL, such as B0=1\n"},
        {Flash({"--force", "--power-on", "B0=2"}), "fx2ctl: bad LEVEL '2' for B0: expected 1 or 0"},
        {Flash({"--force", "--power-on", "B0=1", "--power-on", "b0=0"}),
         "fx2ctl: line B0 named twice: 'B0' and 'b0'\n"},
        {Flash({"--force", "--serial", longSerial}),
         "fx2-control: the serial number '" + longSerial +
             "' is too long for a USB string: 127 UTF-16 units, 126 at most\n"
             "fx2ctl: building the image to flash failed\n"},
        {Flash({"--force", "--name", "a\tb"}),
         "fx2-control: the name 'a?b' holds a control character\n"},
        {{"eeprom", "write", File("missing.bin"), "--force"},
         "fx2ctl: cannot read '" + File("missing.bin") + "': No such file or directory\n"},
        {{"eeprom", "flash", "--force", "--firmware", File("text.txt")},
         "fx2-control: " + File("text.txt") + ":1: not an Intel HEX record"},
    };
    {
        EepromBoardForTest board(PartOfSize(k16K));
        for (const auto& c : cases) {
            const Ran ran = Fx2ctl(c.words);
            EXPECT_EQ(ran.status, 2) << c.said;
            EXPECT_THAT(ran.err, StartsWith(c.said));
        }
        EXPECT_THAT(board.Emulated().Requests(), IsEmpty());
        const Ran notAnImage = Fx2ctl({"eeprom", "write", File("text.txt"), "--force"});
        EXPECT_EQ(notAnImage.status, 1);
        EXPECT_THAT(notAnImage.err,
                    StartsWith("fx2-control: no boot image: its first byte is 0x68"));
        EXPECT_FALSE(Writes(EepromRequests(board.Emulated())));
    }
    // What only the board can tell: the image does not fit.
    EepromBoardForTest small(PartOfSize(256));
    const Ran tooLarge = Fx2ctl(Flash({"--force"}));
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_EQ(tooLarge.err,
              "fx2-control: 1242 bytes do not fit the board's EEPROM of 256 bytes\n"
              "fx2ctl: eeprom flash failed\n");
    EXPECT_FALSE(Writes(EepromRequests(small.Emulated())));
}

TEST_F(Fx2ctlEeprom, ABoardWithoutThePartOrTheRequestsSaysSo) {
    {
        EmulatedBoardForTest emulated;
        const Ran info = Fx2ctl({"eeprom", "info"});
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.out,
                  "part: none (no EEPROM answers on the board's I2C bus, at 0x50 or 0x51)\n");
        const Ran read = Fx2ctl({"eeprom", "read", File("x.bin")});
        EXPECT_EQ(read.status, 1);
        EXPECT_EQ(read.err,
                  "fx2-control: reading the EEPROM: the board has no EEPROM (none answers on its "
                  "I2C bus, at 0x50 or 0x51)\nfx2ctl: reading the EEPROM failed\n");
    }
    EmulatedBoardForTest emulated(ThreeRequestBoard());
    const Ran info = Fx2ctl({"eeprom", "info"});
    EXPECT_EQ(info.status, 1);
    EXPECT_THAT(info.err, HasSubstr("the board's firmware does not offer the boot EEPROM; load "
                                    "fx2-control's firmware\n"));
}

}  // namespace
