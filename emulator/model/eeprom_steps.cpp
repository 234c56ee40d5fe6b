#include "emulator/model/eeprom_steps.h"

#include "emulator/model/board_settings.h"
#include "protocol/boot_image.h"
#include "protocol/eeprom_protocol.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kEeprom = BOARD_EEPROM_REQUEST;
constexpr std::uint8_t kWide = BOARD_EEPROM_WIDE_REQUEST;
constexpr std::uint8_t kWidth = BOARD_EEPROM_WIDTH_REQUEST;
constexpr std::uint8_t kInfo = BOARD_EEPROM_INFO_REQUEST;

constexpr SetupPacket Read(std::uint16_t address, std::uint16_t length,
                           std::uint8_t request = kEeprom, std::uint16_t index = 0) {
    return {BOARD_REQUEST_TYPE, request, address, index, length};
}
constexpr SetupPacket Write(std::uint16_t address, std::uint16_t length) {
    return {BOARD_REQUEST_TYPE_OUT, kEeprom, address, 0, length};
}
constexpr SetupPacket Ask(std::uint8_t request, std::uint16_t length, std::uint16_t value = 0,
                          std::uint16_t index = 0) {
    return {BOARD_REQUEST_TYPE, request, value, index, length};
}
constexpr SetupPacket String(std::uint8_t index) {
    return {0x80, 6, static_cast<std::uint16_t>(0x0300U | index), 0x0409, 255};
}

const BoardReply kDone = Bytes{};
const BoardReply kStall = std::nullopt;

// count bytes counting up from first, by step.
Bytes Counting(std::size_t count, unsigned first, unsigned step) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(first + i * step));
    }
    return bytes;
}
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return {bytes.begin() + static_cast<long>(from),
            bytes.begin() + static_cast<long>(from + count)};
}

Bytes Info(std::uint8_t bus, std::uint8_t width, std::uint8_t log2, std::uint8_t page,
           std::uint8_t boot, std::uint8_t flags = 0) {
    return {bus, width, log2, page, boot, flags, 0, 0};
}

// The 16 KB part's last 32 bytes once its last two are written.
Bytes EndOfPart() {
    Bytes bytes(30, 0xFF);
    bytes.push_back(0xAA);
    bytes.push_back(0xBB);
    return bytes;
}

const Bytes kAcross = Counting(40, 0x80, 1);    // a write over a page's end
const Bytes kTwoPackets = Counting(100, 1, 3);  // a write longer than one packet

std::vector<EepromProtocolStep> WidePartSteps() {
    return {
        // The window's clock, where the I2C controller's times are 4 times as many cycles.
        {"the mode word's 48 MHz clock, every port an input",
         {BOARD_REQUEST_TYPE, 0, 0x0800, 0, 2},
         Bytes{0x00, 0x08}},
        {"width: a part with two-byte addresses", Ask(kWidth, 1), Bytes{1}},
        {"info of a blank 16 KB part at 0x51", Ask(kInfo, BOARD_EEPROM_INFO_LENGTH),
         Info(0x51, 2, 14, 32, BOARD_EEPROM_BOOT_TWO_BYTES)},
        {"info with wLength 64 gets its 8 bytes", Ask(kInfo, 64),
         Info(0x51, 2, 14, 32, BOARD_EEPROM_BOOT_TWO_BYTES)},
        {"the size probe left byte 0 as it was", Read(0, 1), Bytes{0xFF}},
        {"write 3 bytes", Write(0x0010, 3), kDone, {0x11, 0x22, 0x33}},
        {"read them back among their neighbours", Read(0x000E, 6),
         Bytes{0xFF, 0xFF, 0x11, 0x22, 0x33, 0xFF}},
        {"the wide request reads the same", Read(0x0010, 3, kWide), Bytes{0x11, 0x22, 0x33}},
        // 0x0440 ends a page of 32 and of 64 bytes, but none of 128.
        {"write 40 bytes over the end of a page", Write(0x0430, 40), kDone, kAcross},
        {"read them back: each where it was sent", Read(0x0430, 40), kAcross},
        {"write 100 bytes in two packets", Write(0x1000, 100), kDone, kTwoPackets},
        {"read the first 64 back", Read(0x1000, 64), Slice(kTwoPackets, 0, 64)},
        {"read the last 36 back", Read(0x1040, 36), Slice(kTwoPackets, 64, 36)},
        {"write the part's last two bytes", Write(0x3FFE, 2), kDone, {0xAA, 0xBB}},
        {"write its first", Write(0x0000, 1), kDone, {0x5A}},
        {"a read past the part's last byte rolls over to its first", Read(0x3FFE, 3),
         Bytes{0xAA, 0xBB, 0x5A}},
        {"a read of 65 bytes stalls", Read(0, 65), kStall},
        {"a read of none stalls", Read(0, 0), kStall},
        {"a write of none stalls", Write(0, 0), kStall},
        {"wIndex 1 stalls", Read(0, 1, kEeprom, 1), kStall},
        {"a read past the addresses' reach stalls", Read(0xFFF0, 0x20), kStall},
        {"a read up to their end does not: the part's last 32 bytes", Read(0xFFE0, 0x20),
         EndOfPart()},
        {"width with wValue 1 stalls", Ask(kWidth, 1, 1), kStall},
        {"width with wLength 0 stalls", Ask(kWidth, 0), kStall},
        {"width to the board (0x40) stalls", {BOARD_REQUEST_TYPE_OUT, kWidth, 0, 0, 0}, kStall},
        {"info with wLength 7 stalls", Ask(kInfo, 7), kStall},
        {"info with wIndex 1 stalls", Ask(kInfo, 8, 0, 1), kStall},
        {"a read to an interface (0xC1) stalls", {0xC1, kEeprom, 0, 0, 1}, kStall},
        // Last: a firmware that takes the short packet for the whole goes on taking packets that
        // never come, and answers nothing after it.
        {"a write whose data stage brings 3 of its 4 bytes stalls",
         Write(0x0020, 4),
         kStall,
         {1, 2, 3}},
        {"and writes none of them", Read(0x0020, 4), Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
    };
}

const Bytes kLastEight = Counting(8, 0xE0, 2);
const Bytes kOverPages = Counting(12, 0x40, 5);

std::vector<EepromProtocolStep> SmallPartSteps() {
    return {
        {"width: not a part with two-byte addresses", Ask(kWidth, 1), Bytes{0}},
        {"info of a blank 256-byte part at 0x50", Ask(kInfo, 8),
         Info(0x50, 1, 8, 8, BOARD_EEPROM_BOOT_ONE_BYTE)},
        {"the wide request stalls on it", Read(0, 1, kWide), kStall},
        {"write its last 8 bytes", Write(0x00F8, 8), kDone, kLastEight},
        {"read them back", Read(0x00F8, 8), kLastEight},
        {"write 12 bytes over the end of an 8-byte page", Write(0x0004, 12), kDone, kOverPages},
        {"read them back", Read(0x0004, 12), kOverPages},
        {"a write past 0xFF stalls", Write(0x00FC, 8), kStall, Bytes(8, 0)},
        {"a read past 0xFF stalls", Read(0x00FC, 8), kStall},
    };
}

std::vector<EepromProtocolStep> SmallestPartSteps() {
    return {
        {"info of a blank 128-byte part", Ask(kInfo, 8),
         Info(0x50, 1, 7, 8, BOARD_EEPROM_BOOT_ONE_BYTE)},
        {"write its first byte", Write(0, 1), kDone, {0x12}},
        {"address 0x80 is that byte again", Read(0x80, 1), Bytes{0x12}},
    };
}

std::vector<EepromProtocolStep> NoPartSteps() {
    return {
        {"width without a part", Ask(kWidth, 1), Bytes{0}},
        {"info without a part: all 0", Ask(kInfo, 8), Bytes(8, 0)},
        {"a read stalls", Read(0, 1), kStall},
        {"a write stalls", Write(0, 1), kStall, {0}},
        {"the wide request stalls", Read(0, 1, kWide), kStall},
    };
}

BoardSettings BenchSettings() {
    BoardSettings settings;
    settings.latches = {0x01, 0xA5, 0x00, 0x3C, 0x00};
    settings.directions = {0x01, 0xFF, 0x00, 0x0F, 0x00};
    settings.serialDescriptor = AsciiStringDescriptor("FX2-0042");
    settings.nameDescriptor = AsciiStringDescriptor("bench left");
    return settings;
}

// A C2 image of one small record and the last, with the settings behind it.
Bytes ImageWithSettings() {
    Bytes image = {BOOT_IMAGE_LOAD,
                   0xB4,
                   0x04,
                   0x13,
                   0x86,
                   0x01,
                   0x00,
                   BOOT_CONFIG_DISCON,
                   0x00,
                   0x03,
                   0x00,
                   0x00,
                   0x02,
                   0x00,
                   0x06,  // 3 bytes at 0x0000
                   BOOT_RECORD_LAST,
                   0x01,
                   0xE6,
                   0x00,
                   0x00};  // CPUCS: 0
    const Bytes block = SettingsBlock(BenchSettings());
    image.insert(image.end(), block.begin(), block.end());
    return image;
}

// The same image with one byte of its settings changed under the CRC.
Bytes ImageWithSettingsOneByteOff() {
    Bytes image = ImageWithSettings();
    image[20 + SETTINGS_LATCHES + 1] ^= 0x10;  // port B's latch
    return image;
}

std::vector<EepromProtocolStep> RefusedSettingsSteps() {
    return {
        {"the state at power-up: every pin an input", Ask(BOARD_READ_STATE_REQUEST, 17),
         Bytes{0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no serial number", String(SETTINGS_SERIAL_STRING_INDEX), kStall},
        {"no name", String(SETTINGS_NAME_STRING_INDEX), kStall},
        {"info: no settings taken", Ask(kInfo, 8),
         Info(0x51, 2, 14, 32, BOARD_EEPROM_BOOT_TWO_BYTES)},
    };
}

std::vector<EepromProtocolStep> SettingsSteps() {
    const BoardSettings settings = BenchSettings();
    return {
        {"the state at power-up: the stored latches and directions",
         Ask(BOARD_READ_STATE_REQUEST, BOARD_STATE_LENGTH),
         Bytes{0x5B, 0xA5, 0xFF, 0xFC, 0xFF, 0x01, 0xA5, 0x00, 0x3C, 0x00, 0x01, 0xFF, 0x00, 0x0F,
               0x00, 0x00, 0x00}},
        {"the serial number, string 3", String(SETTINGS_SERIAL_STRING_INDEX),
         settings.serialDescriptor},
        {"the name, string 4", String(SETTINGS_NAME_STRING_INDEX), settings.nameDescriptor},
        {"info: settings taken, the size told by the image's header", Ask(kInfo, 8),
         Info(0x51, 2, 14, 32, BOARD_EEPROM_BOOT_TWO_BYTES, BOARD_EEPROM_TOOK_SETTINGS)},
    };
}

const std::vector<EepromConformanceRun> kRuns = {
    {"a blank 16 KB part", EepromKindOfSize(16384), {}, WidePartSteps()},
    {"a blank 256-byte part", EepromKindOfSize(256), {}, SmallPartSteps()},
    {"a blank 128-byte part", EepromKindOfSize(128), {}, SmallestPartSteps()},
    {"no part", std::nullopt, {}, NoPartSteps()},
    {"a 16 KB part with an image and its settings", EepromKindOfSize(16384), ImageWithSettings(),
     SettingsSteps()},
    {"a 16 KB part whose settings are one byte off", EepromKindOfSize(16384),
     ImageWithSettingsOneByteOff(), RefusedSettingsSteps()},
};

}  // namespace

std::span<const EepromConformanceRun> EepromConformanceRuns() { return kRuns; }
