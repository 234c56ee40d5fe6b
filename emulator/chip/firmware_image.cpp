/*
 * Turns Intel HEX text into a list of segments, each an address with its bytes, and back again.
 * Reading goes from the file, through checks of its kind and size, to a parser that takes one line
 * at a time: each record is first checked by itself, then placed with the last extended address.
 * The first fault ends the reading with a text in place of the image, so a caller never gets half
 * of one. Segments stay as the records gave them, in file order, neither merged nor checked for
 * overlap.
 */
#include "emulator/chip/firmware_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "text/hex_format.h"

namespace {

constexpr unsigned kDataRecord = 0x00;
constexpr unsigned kEndOfFileRecord = 0x01;
constexpr unsigned kSegmentAddressRecord = 0x02;
constexpr unsigned kStartSegmentRecord = 0x03;
constexpr unsigned kLinearAddressRecord = 0x04;
constexpr unsigned kStartLinearRecord = 0x05;
constexpr std::size_t kBytesPerRecord = 16;

// An address from a file: up to 16 bits of record address above 32 bits of extended address.
std::string Address(std::uint64_t address) {
    // Only the end of a record can need more than 32 bits: 0xFFFF0000 + 0xFFFF still fits, but the
    // second byte of a record there lies at 0x100000000.
    const auto high = static_cast<std::uint32_t>(address >> 32);
    return "0x" + (high != 0
                       ? FormatHex(high, 1) + FormatHex(static_cast<std::uint32_t>(address), 8)
                       : FormatHex(static_cast<std::uint32_t>(address), 4));
}

std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view digits) {
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        std::uint8_t byte = 0;
        const auto [end, error] =
            std::from_chars(digits.data() + i, digits.data() + i + 2, byte, 16);
        // from_chars stops at the first character that is no digit and still reports success if it
        // has read one, so "4G" is caught by the end pointer alone.
        if (error != std::errc() || end != digits.data() + i + 2) {
            return std::nullopt;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

// One line's record: length, address, type, data, checksum. Returns an error text or nothing.
struct Record {
    unsigned address = 0;
    unsigned type = 0;
    std::vector<std::uint8_t> data;
};

// Checks what a record can show by itself: framing, length and checksum. Its type and the place of
// its data are left to ParseFirmwareImage, which knows the extended address.
std::variant<Record, std::string> ParseRecord(std::string_view line) {
    if (!line.starts_with(':')) {
        return std::string("not an Intel HEX record (it does not start with ':')");
    }
    const auto bytes = HexBytes(line.substr(1));
    // Five bytes are the least a record has: length, two of address, type and checksum, as in
    // ":00000001FF". The indexing below relies on this check.
    if (!bytes || bytes->size() < 5) {
        return std::string("not an Intel HEX record (not whole hexadecimal bytes)");
    }
    const std::size_t length = (*bytes)[0];
    if (bytes->size() != length + 5) {
        return "the record announces " + std::to_string(length) + " data bytes but holds " +
               std::to_string(static_cast<long>(bytes->size()) - 5);
    }
    unsigned sum = 0;
    for (std::uint8_t byte : *bytes) {
        sum += byte;
    }
    // The checksum makes all bytes of a record add up to a multiple of 256: 00 00 00 01 FF gives
    // 256.
    if (sum % 256 != 0) {
        return "bad checksum " + FormatHex(bytes->back(), 2) + " (the record wants " +
               FormatHex((256 - (sum - bytes->back()) % 256) % 256, 2) + ")";
    }
    Record record;
    record.address = static_cast<unsigned>((*bytes)[1] << 8 | (*bytes)[2]);
    record.type = (*bytes)[3];
    record.data.assign(bytes->begin() + 4, bytes->end() - 1);
    return record;
}

}  // namespace

unsigned FirmwareImage::End() const {
    unsigned end = 0;
    for (const Segment& segment : segments) {
        end = std::max(end, segment.address + static_cast<unsigned>(segment.bytes.size()));
    }
    return end;
}

// Writes data records without extended addresses, so segments have to lie below 0x10000. A segment
// of 40 bytes becomes records of 16, 16 and 8.
std::string FirmwareImage::ToIntelHex() const {
    std::string text;
    for (const Segment& segment : segments) {
        for (std::size_t offset = 0; offset < segment.bytes.size(); offset += kBytesPerRecord) {
            const std::size_t count = std::min(kBytesPerRecord, segment.bytes.size() - offset);
            const unsigned address = segment.address + static_cast<unsigned>(offset);
            // The sum covers length and both address bytes too; the type, 00, adds nothing.
            unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF);
            text += ":" + FormatHex(static_cast<std::uint32_t>(count), 2) + FormatHex(address, 4) +
                    "00";
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t byte = segment.bytes[offset + i];
                sum += byte;
                text += FormatHex(byte, 2);
            }
            // Bytes 12 34 at 0x0100 sum to 0x49, which gives the checksum B7. The outer modulo
            // turns 256 into 0 when the sum is already a multiple of 256.
            text += FormatHex((256 - sum % 256) % 256, 2) + "\n";
        }
    }
    return text + ":00000001FF\n";
}

FirmwareImageOrError ParseFirmwareImage(const std::string& text) {
    FirmwareImage image;
    unsigned upperAddress = 0;  // from extended address records
    bool ended = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        std::string_view line(text.data() + start,
                              (newline == std::string::npos ? text.size() : newline) - start);
        start = newline == std::string::npos ? text.size() : newline + 1;
        ++lineNumber;
        // Allows CR LF line ends and trailing spaces. Leading spaces stay, and ParseRecord then
        // refuses the line.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // Blank lines were skipped above, so they may follow the end-of-file record.
        if (ended) {
            return where + "a record after the end-of-file record";
        }
        auto parsed = ParseRecord(line);
        if (auto* error = std::get_if<std::string>(&parsed)) {
            return where + *error;
        }
        Record& record = std::get<Record>(parsed);
        switch (record.type) {
            case kDataRecord: {
                // In 32 bits the end could wrap round to a low address: two bytes at 0xFFFFFFFF
                // would end at 1.
                const std::uint64_t first = std::uint64_t{upperAddress} + record.address;
                const std::uint64_t end = first + record.data.size();
                if (!record.data.empty() && !InChipRam(first, end)) {
                    return where + "data at " + Address(first) + " to " + Address(end - 1) +
                           " lies outside the chip's RAM (" + Address(0) + " to " +
                           Address(kChipRamEnd - 1) + ", " + Address(kChipDataRamFirst) + " to " +
                           Address(kChipDataRamEnd - 1) + ")";
                }
                // An empty data record is accepted at whatever address it names but adds no
                // segment, so a file of nothing else still counts as holding no data.
                if (!record.data.empty()) {
                    // The range check has to come first, since the cast keeps just the low 16
                    // bits.
                    image.segments.push_back(
                        {static_cast<std::uint16_t>(first), std::move(record.data)});
                }
                break;
            }
            case kEndOfFileRecord:
                ended = true;
                break;
            case kSegmentAddressRecord:
            case kLinearAddressRecord:
                if (record.data.size() != 2) {
                    return where + "an address record holds 2 bytes";
                }
                // Holds until the next address record replaces it. Type 02 counts in units of 16
                // bytes, type 04 gives the upper half: 0x1000 in the one and 0x0001 in the other
                // both mean 0x10000.
                upperAddress = static_cast<unsigned>(record.data[0] << 8 | record.data[1])
                               << (record.type == kSegmentAddressRecord ? 4 : 16);
                break;
            case kStartSegmentRecord:
            case kStartLinearRecord:
                break;  // the chip starts at 0 whatever the file says
            default:
                return where + "unknown record type " + FormatHex(record.type, 2);
        }
    }
    // A file cut off between two lines has only valid records; the absent end record is what gives
    // it away.
    if (!ended) {
        return std::string("no end-of-file record: the image is cut short");
    }
    if (image.segments.empty()) {
        return std::string("the image holds no data");
    }
    return image;
}

FirmwareImageOrError ReadFirmwareImage(const std::string& path) {
    // Without O_NONBLOCK a FIFO with no writer would hold the open for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::string(std::strerror(errno));
    }
    struct stat status {};
    std::string text;
    // Failures are gathered here instead of returned at once, so that each path reaches the close
    // below. The errno text is copied before close can change errno.
    std::string error;
    // Asks about the open descriptor, not the path, so what is checked is what gets read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &status) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        error = "it is a folder, not an image file";
    } else if (!S_ISREG(status.st_mode)) {
        error = "it is not a regular file";
    } else if (status.st_size == 0) {
        error = "the file is empty";
    } else if (static_cast<std::size_t>(status.st_size) > kMaxImageFileBytes) {
        error = "the file holds " + std::to_string(status.st_size) +
                " bytes; an image for the chip takes at most " + std::to_string(kMaxImageFileBytes);
    } else {
        // Read one byte past the limit, so that a file that grows meanwhile is still caught.
        text.resize(kMaxImageFileBytes + 1);
        std::size_t used = 0;
        // A read may deliver less than asked for, so this goes on until end of file, an error or a
        // full buffer; a signal's interruption just repeats the read.
        while (used < text.size()) {
            const ssize_t count = read(fd, text.data() + used, text.size() - used);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                error = std::strerror(errno);
            }
            if (count <= 0) {
                break;
            }
            used += static_cast<std::size_t>(count);
        }
        // Drops the unused zero bytes, which the parser would otherwise take for a further line.
        text.resize(used);
        if (error.empty() && used > kMaxImageFileBytes) {
            error = "the file grew past " + std::to_string(kMaxImageFileBytes) + " bytes";
        }
    }
    close(fd);
    if (!error.empty()) {
        return error;
    }
    return ParseFirmwareImage(text);
}
