// The 24LC part on the bus, and what the firmware's steps (EepromMaster) make of it: the rules
// that the simulated chip's I2C controller and the board model both lean on.
#include "emulator/model/eeprom_part.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "emulator/model/eeprom_master.h"
#include "text/hex_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kWide = 0x51 << 1;  // the 16 KB part's address byte, for a write
constexpr EepromNanoseconds kAfterCycle = kEepromWriteCycle + 1;

EepromPart Wide(bool writeProtected = false, std::optional<unsigned long> powerLossAfter = {}) {
    return EepromPart({*EepromKindOfSize(16384), {}, writeProtected, powerLossAfter, {}});
}

// START, the address byte for a write, the two address bytes, then the data.
void Send(EepromPart& part, unsigned address, const Bytes& data, EepromNanoseconds now = 0) {
    part.Start();
    ASSERT_TRUE(part.Address(kWide, now));
    ASSERT_TRUE(part.Write(static_cast<std::uint8_t>(address >> 8)));
    ASSERT_TRUE(part.Write(static_cast<std::uint8_t>(address)));
    for (const std::uint8_t byte : data) {
        ASSERT_TRUE(part.Write(byte));
    }
}

std::string At(const EepromPart& part, std::size_t address, std::size_t count) {
    const Bytes contents = part.Contents();
    return FormatHexBytes(Bytes(contents.begin() + static_cast<long>(address),
                                contents.begin() + static_cast<long>(address + count)),
                          " ");
}

TEST(EepromPartTest, PageWriteLandsAtStopAndWrapsWithinItsPage) {
    EepromPart part = Wide();
    Send(part, 0x007E, {1, 2, 3, 4});  // a 64-byte page: 0x7E, 0x7F, then 0x40, 0x41
    EXPECT_EQ(At(part, 0x7E, 2), "FF FF") << "nothing before the STOP";
    part.Stop(0);
    EXPECT_EQ(At(part, 0x7E, 4), "01 02 FF FF");
    EXPECT_EQ(At(part, 0x40, 2), "03 04");
    EXPECT_EQ(part.BytesWritten(), 4U);
}

TEST(EepromPartTest, StartInsteadOfStopWritesNothing) {
    EepromPart part = Wide();
    Send(part, 0x0010, {9, 9});
    part.Start();
    part.Stop(0);
    EXPECT_EQ(At(part, 0x10, 2), "FF FF");
}

TEST(EepromPartTest, AnswersNoAddressDuringTheWriteCycle) {
    EepromPart part = Wide();
    Send(part, 0, {7}, 1000);
    part.Stop(1000);
    part.Start();
    EXPECT_FALSE(part.Address(kWide, 1000 + kEepromWriteCycle - 1));
    part.Start();
    EXPECT_TRUE(part.Address(kWide, 1000 + kEepromWriteCycle));
}

TEST(EepromPartTest, ReadRollsOverAndLetsGoOnTheMastersNak) {
    EepromPart part = Wide();
    Send(part, 0x3FFF, {0x12});
    part.Stop(0);
    Send(part, 0x0000, {0x34}, kAfterCycle);
    part.Stop(kAfterCycle);
    Send(part, 0x3FFF, {}, 2 * kAfterCycle);  // the address alone sets the pointer
    part.Start();
    ASSERT_TRUE(part.Address(kWide | 1, 2 * kAfterCycle));
    EXPECT_EQ(part.Read(true), 0x12);
    EXPECT_TRUE(part.HoldsDataLow()) << "the next byte, 0x34, starts with a 0 bit";
    EXPECT_EQ(part.Read(false), 0x34);
    EXPECT_FALSE(part.HoldsDataLow());
    EXPECT_EQ(part.Read(true), 0xFF) << "after the NAK nobody drives the bus";
}

TEST(EepromPartTest, WriteProtectedPartAcknowledgesAndKeepsItsBytes) {
    EepromPart part = Wide(true);
    Send(part, 0x0100, {1, 2, 3});
    part.Stop(0);
    EXPECT_EQ(At(part, 0x100, 3), "FF FF FF");
    part.Start();
    EXPECT_TRUE(part.Address(kWide, 1)) << "no write cycle began";
}

TEST(EepromPartTest, PowerGoesAfterTheScheduledByteAndComesBackAtPowerUp) {
    EepromPart part = Wide(false, 3);
    Send(part, 0x0000, {1, 2});
    part.Stop(0);
    Send(part, 0x0040, {3, 4, 5}, kAfterCycle);
    part.Stop(kAfterCycle);
    EXPECT_EQ(At(part, 0x40, 3), "03 FF FF");
    EXPECT_TRUE(part.PowerLost());
    part.Start();
    EXPECT_FALSE(part.Address(kWide, 10 * kAfterCycle)) << "unpowered";
    part.PoweredUp();
    EXPECT_FALSE(part.PowerLost());
    Send(part, 0x0041, {4}, 0);  // the time starts anew, and no write cycle is under way
    part.Stop(0);
    EXPECT_EQ(At(part, 0x40, 2), "03 04");
    EXPECT_EQ(part.BytesWritten(), 4U);
}

TEST(EepromPartTest, PartsAnswerTheAddressesTheirKindTakes) {
    const EepromPart small(*EepromKindOfSize(256));
    const EepromPart wide(*EepromKindOfSize(4096));
    for (unsigned address = 0x48; address < 0x60; ++address) {
        EXPECT_EQ(small.AnswersAt(static_cast<std::uint8_t>(address)),
                  address >= 0x50 && address <= 0x57)
            << std::hex << address;
        EXPECT_EQ(wide.AnswersAt(static_cast<std::uint8_t>(address)), address == 0x51)
            << std::hex << address;
    }
    EXPECT_FALSE(EepromKindOfSize(512));
    EXPECT_FALSE(EepromKindOfSize(0));
}

// The firmware's size probe over every kind of part and what it may hold.
TEST(EepromMasterTest, SizeIsToldWhateverThePartHolds) {
    struct Contents {
        std::string what;
        std::function<Bytes(std::size_t size)> make;
    };
    const std::vector<Contents> contents = {
        {"blank", [](std::size_t size) { return Bytes(size, 0xFF); }},
        {"all 00", [](std::size_t size) { return Bytes(size, 0x00); }},
        {"a boot image's header and nothing else",
         [](std::size_t size) {
             Bytes bytes(size, 0xFF);
             const Bytes header = {0xC2, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, 0x40};
             std::copy(header.begin(), header.end(), bytes.begin());
             return bytes;
         }},
        {"bytes that never repeat",
         [](std::size_t size) {
             Bytes bytes(size);
             for (std::size_t i = 0; i < size; ++i) {
                 bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
             }
             return bytes;
         }},
    };
    for (const std::size_t size : {128UL, 256UL, 4096UL, 8192UL, 16384UL, 32768UL, 65536UL}) {
        for (const Contents& each : contents) {
            EepromPart part(*EepromKindOfSize(size), each.make(size));
            EepromMaster master(&part);
            const auto found = master.Find();
            ASSERT_TRUE(found);
            EXPECT_EQ(master.SizeLog2(*found), std::countr_zero(size)) << size << ", " << each.what;
            EXPECT_EQ(part.Contents(), each.make(size)) << size << ", " << each.what;
        }
    }
}

TEST(EepromMasterTest, WriteProtectedBlankPartIsTakenForTheLargest) {
    EepromPart part({*EepromKindOfSize(4096), {}, true, std::nullopt, {}});
    EepromMaster master(&part);
    EXPECT_EQ(master.SizeLog2(*master.Find()), 16U);
}

TEST(EepromMasterTest, FindsWhatTheBootRomFinds) {
    EepromMaster none(nullptr);
    EXPECT_FALSE(none.Find());
    EepromPart small(*EepromKindOfSize(128));
    EepromPart wide(*EepromKindOfSize(65536));
    EXPECT_EQ(EepromMaster(&small).Find()->busAddress, 0x50);
    EXPECT_EQ(EepromMaster(&wide).Find()->busAddress, 0x51);
}

TEST(EepromMasterTest, WritesWaitForEachPagesWriteCycle) {
    EepromPart part(*EepromKindOfSize(16384));
    EepromMaster master(&part);
    const auto found = master.Find();
    const Bytes bytes(96, 0x42);  // three of the firmware's 32-byte pages
    const EepromNanoseconds before = master.Now();
    ASSERT_TRUE(master.Write(*found, 0x0020, bytes));
    EXPECT_GE(master.Now() - before, 3 * kEepromWriteCycle);
    EXPECT_EQ(master.Read(*found, 0x0020, 96), bytes);
}

}  // namespace
