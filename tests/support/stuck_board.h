// A board whose Answer does not return until the test lets it go, as a simulation that hangs;
// then it stops working, or throws as a broken behaviour might. Let it go before the emulated
// board goes: the board's thread waits for the answer in hand.
#pragma once

#include <future>
#include <memory>
#include <stdexcept>

#include "emulator/model/board_behaviour.h"
#include "tests/support/emulated_board.h"

class StuckBoard : public BoardBehaviour {
public:
    enum class Then { kStops, kThrows };

    StuckBoard(std::shared_future<void> release, Then then) : release_(release), then_(then) {}

    BoardAnswer Answer(const SetupPacket&) override {
        release_.wait();
        if (then_ == Then::kThrows) {
            throw std::runtime_error("out of order");
        }
        return BoardAnswer::Stopped("it hung");
    }
    void SetPortAPins(std::uint8_t) override {}
    BoardPorts Ports() const override { return {}; }

private:
    std::shared_future<void> release_;
    const Then then_;
};

// Lets a StuckBoard go when it goes out of scope, if the test has not done so.
class StuckBoardRelease {
public:
    std::shared_future<void> Future() { return promise_.get_future().share(); }
    void Now() {
        if (!released_) {
            released_ = true;
            promise_.set_value();
        }
    }
    ~StuckBoardRelease() { Now(); }

private:
    std::promise<void> promise_;
    bool released_ = false;
};

// An emulated board with a StuckBoard behind it, let go before the board goes.
struct StuckEmulatedBoard {
    explicit StuckEmulatedBoard(StuckBoard::Then then) : emulated(Options(release, then)) {}
    ~StuckEmulatedBoard() { release.Now(); }

    static EmulatedBoardOptions Options(StuckBoardRelease& release, StuckBoard::Then then) {
        EmulatedBoardOptions options;
        options.makeBehaviour = [future = release.Future(), then](std::uint8_t) {
            return std::make_unique<StuckBoard>(future, then);
        };
        return options;
    }

    StuckBoardRelease release;
    EmulatedBoardForTest emulated;
};
