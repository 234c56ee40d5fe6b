// A board whose power fails while fx2_eeprom_flash writes its part comes back as a blank chip or
// with the whole new image, never with half of one; the part held an older image of another
// firmware before. Every byte is a cut point: the part's own record of what it wrote, in order,
// says what any cut leaves, and a sample of real cuts (each record's edges, each step of the
// write's order, and more) holds that record to what the part does when its power goes, and
// the board that comes back to what it holds. FX2_POWER_LOSS_WALK=all cuts at every byte.
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "emulator/chip/firmware_image.h"
#include "protocol/boot_image.h"
#include "tests/support/eeprom_board.h"
#include "tests/support/library_board.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t k16K = 16384;

// One byte the part wrote, in the order it wrote them.
struct Written {
    std::size_t offset;
    std::uint8_t value;
};

struct Firmwares {
    ScratchFolder folder;
    std::string older;
    std::string newer;
    Firmwares() {
        FirmwareImage old;
        old.segments.push_back({0x0000, Bytes(700, 0x5A)});
        older = folder.Write("older.ihx", old.ToIntelHex());
        // fx2-control's own where it was built, else one of records enough to cross.
        newer = FX2_FIRMWARE_IMAGE;
        if (newer.empty()) {
            FirmwareImage image;
            image.segments.push_back({0x0000, Bytes(2500, 0x11)});
            image.segments.push_back({0x3000, Bytes(100, 0x22)});
            newer = folder.Write("newer.ihx", image.ToIntelHex());
        }
    }
};

Bytes Image(const std::string& firmware, const char* serial) {
    fx2_eeprom_settings settings{};
    settings.serial = serial;
    settings.power_on.outputs[FX2_PORT_B] = 0xFF;
    unsigned char* image = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(fx2_eeprom_build_image(firmware.c_str(), &settings, &image, &length), FX2_OK)
        << fx2_last_reason();
    Bytes bytes(image, image + length);
    fx2_eeprom_free_image(image);
    return bytes;
}

Bytes OnAPart(const Bytes& image) {
    Bytes part(k16K, 0xFF);
    std::copy(image.begin(), image.end(), part.begin());
    return part;
}

// What the board comes up as from these contents: "blank" (byte 0 boots nothing), "new" (the
// whole new image), or "half" for anything else, which must never be.
std::string Outcome(const Bytes& contents, const Bytes& image) {
    if (contents[0] != BOOT_IMAGE_IDS && contents[0] != BOOT_IMAGE_LOAD) {
        return "blank";
    }
    return std::equal(image.begin(), image.end(), contents.begin()) ? "new" : "half";
}

// The flash once, uncut: every byte the part wrote, in order.
std::vector<Written> Journal(const Bytes& before, const std::string& firmware) {
    std::vector<Written> journal;
    EepromPart::Options options = PartOfSize(k16K, before);
    options.written = [&journal](std::size_t offset, std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            journal.push_back({offset + i, bytes[i]});
        }
    };
    EepromBoardForTest board(options);
    const LibraryBoard opened;
    fx2_eeprom_settings settings{};
    settings.serial = "NEW2";
    settings.power_on.outputs[FX2_PORT_B] = 0xFF;
    EXPECT_EQ(fx2_eeprom_flash(opened.board, firmware.c_str(), &settings, nullptr, nullptr), FX2_OK)
        << fx2_last_reason();
    return journal;
}

Bytes AfterCut(Bytes contents, const std::vector<Written>& journal, std::size_t cut) {
    for (std::size_t i = 0; i < cut; ++i) {
        contents[journal[i].offset] = journal[i].value;
    }
    return contents;
}

// The cuts a real power loss is made at: around the edges of every record (its header's first
// byte, its data's first and last), at each step of the order (byte 0 first, the first record,
// the settings, the header's bytes 1 to 7, byte 0 again), and every 256th byte between.
std::set<std::size_t> SampleCuts(const Bytes& image, const std::vector<Written>& journal) {
    std::set<std::size_t> cuts = {1, 2};
    for (std::size_t at = BOOT_IMAGE_HEADER_LENGTH;
         at + BOOT_RECORD_HEADER_LENGTH <= image.size();) {
        const std::size_t length =
            static_cast<std::size_t>((image[at] & BOOT_RECORD_LENGTH_HIGH) << 8 | image[at + 1]);
        // The journal writes byte 0, then the image from byte 8 on in order.
        for (const std::size_t edge : {at, at + BOOT_RECORD_HEADER_LENGTH, at + 4 + length}) {
            const std::size_t cut = 1 + edge - BOOT_IMAGE_HEADER_LENGTH;
            cuts.insert({cut - 1, cut, cut + 1});
        }
        if ((image[at] & BOOT_RECORD_LAST) != 0) {
            break;
        }
        at += BOOT_RECORD_HEADER_LENGTH + length;
    }
    const std::size_t total = journal.size();
    for (std::size_t cut = total - 9; cut <= total; ++cut) {
        cuts.insert(cut);  // the settings' end, bytes 1 to 7, byte 0
    }
    for (std::size_t cut = 1; cut < total; cut += 256) {
        cuts.insert(cut);
    }
    std::erase_if(cuts, [total](std::size_t cut) { return cut == 0 || cut > total; });
    return cuts;
}

TEST(LibraryPowerLoss, EveryCutOfAFlashLeavesABlankChipOrTheWholeNewImage) {
    const Firmwares firmwares;
    const Bytes before = OnAPart(Image(firmwares.older, "OLD1"));
    const Bytes image = Image(firmwares.newer, "NEW2");
    const std::vector<Written> journal = Journal(before, firmwares.newer);
    ASSERT_EQ(journal.size(), image.size() + 1);  // byte 0 twice, every other once

    std::map<std::string, std::size_t> outcomes;
    std::size_t firstNew = 0;
    for (std::size_t cut = 1; cut <= journal.size(); ++cut) {
        const std::string outcome = Outcome(AfterCut(before, journal, cut), image);
        ++outcomes[outcome];
        firstNew = firstNew == 0 && outcome == "new" ? cut : firstNew;
        ASSERT_NE(outcome, "half") << "cut after byte " << cut << " of " << journal.size();
    }
    // Only the very last byte written, byte 0's own value, makes the new image boot.
    EXPECT_EQ(firstNew, journal.size());
    std::printf(
        "power-loss walk: %zu cut points (%zu-byte image of %s), %zu a blank chip, %zu "
        "the whole new image, %zu half an image\n",
        journal.size(), image.size(), firmwares.newer.c_str(), outcomes["blank"], outcomes["new"],
        outcomes["half"]);

    const bool everyByte = getenv("FX2_POWER_LOSS_WALK") != nullptr &&
                           std::string(getenv("FX2_POWER_LOSS_WALK")) == "all";
    std::set<std::size_t> cuts = SampleCuts(image, journal);
    if (everyByte) {
        for (std::size_t cut = 1; cut <= journal.size(); ++cut) {
            cuts.insert(cut);
        }
    }
    std::size_t cameBack = 0;
    for (const std::size_t cut : cuts) {
        EepromPart::Options options = PartOfSize(k16K, before);
        options.powerLossAfter = cut;
        EepromBoardForTest board(options);
        {
            const LibraryBoard opened;
            ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
            fx2_eeprom_settings settings{};
            settings.serial = "NEW2";
            settings.power_on.outputs[FX2_PORT_B] = 0xFF;
            EXPECT_EQ(fx2_eeprom_flash(opened.board, firmwares.newer.c_str(), &settings, nullptr,
                                       nullptr),
                      FX2_ERROR_GONE)
                << "cut " << cut << ": " << fx2_last_reason();
        }
        const Bytes expected = AfterCut(before, journal, cut);
        ASSERT_EQ(board.Contents(), expected) << "cut " << cut;
        // Its power back, the board enumerates as its part says.
        board.Emulated().Board().Replug();
        fx2_board_info* boards = nullptr;
        std::size_t count = 0;
        ASSERT_EQ(fx2_list_boards(&boards, &count), FX2_OK) << fx2_last_reason();
        ASSERT_EQ(count, 1u) << "cut " << cut;
        const bool whole = Outcome(expected, image) == "new";
        EXPECT_EQ(boards[0].serial == nullptr ? std::string() : boards[0].serial,
                  whole ? "NEW2" : "")
            << "cut " << cut;
        fx2_free_board_list(boards);
        ++cameBack;
    }
    std::printf("real cuts: %zu, each board back as its part says\n", cameBack);
}

}  // namespace
