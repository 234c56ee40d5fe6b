// A serial EEPROM of the 24LC kind on the board's I2C bus, as a master drives it condition by
// condition and byte by byte: the chip's I2C controller in the simulated chip, or the board
// model doing what the firmware does. The part outlives the board's power-ups (it is the
// board's hardware); its contents may live in a file behind it.
//
// What it does, as the parts' data sheets have it:
//  - It answers its bus address (a part with one-byte addresses at 0x50 to 0x57, as the 128- and
//    256-byte parts ignore their address pins; one with two-byte addresses at 0x51, its pins
//    wired 001 for the chip's boot ROM) with an ACK, and every byte written to it after that.
//  - A write is the address (one byte or two, the high bits beyond the part's size ignored), then
//    data into the page latch: each byte at the next address within the same page, wrapping to
//    the page's start past its end. Nothing is written until the STOP: a START instead drops
//    the latch. The STOP starts the write cycle (kEepromWriteCycle), during which the part
//    answers no address at all: the master polls with its address until it gets an ACK.
//  - A read goes on from the address pointer (set by a write's address, or left where the last
//    access ended), rolling over from the part's last byte to its first, byte by byte while the
//    master acknowledges; after a byte it did not acknowledge the part lets go of the bus.
//  - A write-protected part acknowledges everything and writes nothing (no write cycle).
//  - Power lost (a scheduled fault) after the N-th byte the part writes: the bytes of that page
//    after it are not written, and the part answers nothing until its power comes back.
// Thread-safe: one lock, for a part that a board's thread drives while another looks at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

// Simulated time, in nanoseconds since some moment of the master's choosing.
using EepromNanoseconds = std::uint64_t;

// How long a page write takes once its STOP has come: the parts' data sheets give 5 ms at most.
inline constexpr EepromNanoseconds kEepromWriteCycle = 5'000'000;

struct EepromKind {
    std::size_t size = 0;       // bytes, a power of two
    unsigned addressBytes = 0;  // 1 or 2
    unsigned pageSize = 0;      // what one page write takes before it wraps
    friend bool operator==(const EepromKind&, const EepromKind&) = default;
};

// The parts a board may carry: 128 and 256 bytes (one-byte addresses, pages of 8), 4 and 8 KB
// (two-byte addresses, pages of 32), 16 and 32 KB (pages of 64), 64 KB (pages of 128). Nothing
// for any other size.
std::optional<EepromKind> EepromKindOfSize(std::size_t size);

class EepromPart {
public:
    struct Options {
        EepromKind kind;
        // kind.size bytes; empty: a blank part, every byte 0xFF.
        std::vector<std::uint8_t> contents;
        bool writeProtected = false;
        // The power goes after the part has written this many bytes in its life (counting every
        // power-up), and then comes back only by PoweredUp.
        std::optional<unsigned long> powerLossAfter;
        // Called with each run of bytes as the part writes it (for a file behind the part), with
        // the part's lock held: keep it short and do not call the part back.
        std::function<void(std::size_t offset, std::span<const std::uint8_t> bytes)> written;
        // Called once the scheduled power loss has come, the same way.
        std::function<void()> powerLost{};
    };

    explicit EepromPart(Options options);
    // A part that takes every write and keeps its bytes in memory alone; contents: blank if empty.
    explicit EepromPart(EepromKind kind, std::vector<std::uint8_t> contents = {})
        : EepromPart(Options{kind, std::move(contents), false, std::nullopt, {}}) {}
    EepromPart(const EepromPart&) = delete;
    EepromPart& operator=(const EepromPart&) = delete;

    const EepromKind& Kind() const { return kind_; }
    // The 7-bit bus addresses it answers.
    bool AnswersAt(std::uint8_t busAddress) const;

    // A START (or a repeated START): any transfer under way ends, an unfinished write unwritten.
    void Start();
    // The byte after a START: the bus address and the direction bit (1: read). True if the part
    // acknowledges it: its address, not in a write cycle at `now`, powered.
    bool Address(std::uint8_t addressByte, EepromNanoseconds now);
    // A byte the master writes after an acknowledged address; true if acknowledged.
    bool Write(std::uint8_t byte);
    // A byte the master reads; masterAcknowledges: whether it asks for the next one. 0xFF (the
    // bus's idle level) when the part is not sending.
    std::uint8_t Read(bool masterAcknowledges);
    // Whether the part holds the data line low just now: after a byte the master acknowledged it
    // drives the next byte's first bit, and a STOP then cannot be made while that bit is 0.
    bool HoldsDataLow() const;
    // A STOP: a write's latch is written and the write cycle begins.
    void Stop(EepromNanoseconds now);

    // Whether the scheduled power loss has come.
    bool PowerLost() const;
    // The board powered up: the part answers again (its count of bytes going on), and no write
    // cycle is under way, the power-off having ended any. Each master starts its own time then.
    void PoweredUp();
    // How many bytes it has written in its life.
    unsigned long BytesWritten() const;
    std::vector<std::uint8_t> Contents() const;

private:
    enum class Phase { Idle, HighAddress, LowAddress, Writing, Reading, Released };
    void WriteLatch(EepromNanoseconds now);

    mutable std::mutex mutex_;
    const EepromKind kind_;
    const bool writeProtected_;
    const std::optional<unsigned long> powerLossAfter_;
    const std::function<void(std::size_t, std::span<const std::uint8_t>)> written_;
    const std::function<void()> powerLostCall_;
    std::vector<std::uint8_t> contents_;
    Phase phase_ = Phase::Idle;
    std::size_t pointer_ = 0;
    std::size_t pageStart_ = 0;  // the write's address, where the latch's bytes start
    // The latch: the bytes written in this transfer, in order, each at its page offset.
    std::vector<std::pair<std::size_t, std::uint8_t>> latch_;
    EepromNanoseconds busyUntil_ = 0;
    unsigned long bytesWritten_ = 0;
    bool powerLost_ = false;
};
