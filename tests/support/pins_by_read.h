// The board model with port A's pins following a script by the reads of port A: each step puts
// its pins out for so many reads, and a step of 0 reads holds until the test releases it. The
// pins change by read count, never by the clock, so a test of polling built on it does not
// depend on how fast the machine is.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/model/board_model.h"
#include "emulator/usb/emulated_board.h"
#include "protocol/board_protocol.h"

struct PinScript {
    struct Step {
        std::uint8_t pins = 0;
        unsigned reads = 1;  // 0: until Release()
    };
    std::vector<Step> steps;  // the last holds for good
    std::atomic<bool> released{false};
    // CLOCK_MONOTONIC, in ns, when the board answered the first read of the held step.
    std::atomic<std::uint64_t> holdStartedNs{0};

    explicit PinScript(std::vector<Step> script) : steps(std::move(script)) {}
    void Release() { released = true; }
};

class PinsByRead : public BoardModel {
public:
    explicit PinsByRead(std::shared_ptr<PinScript> script)
        : BoardModel(script->steps.front().pins), script_(std::move(script)) {}

    BoardAnswer Answer(const SetupPacket& setup) override {
        if (setup.request == BOARD_READ_PORT_REQUEST && setup.index == 0) {
            const auto& steps = script_->steps;
            while (step_ + 1 < steps.size() && Done(steps[step_])) {
                ++step_;
                taken_ = 0;
            }
            if (steps[step_].reads == 0 && taken_ == 0) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                script_->holdStartedNs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                                         static_cast<std::uint64_t>(now.tv_nsec);
            }
            ++taken_;
            SetPortAPins(steps[step_].pins);
        }
        return BoardModel::Answer(setup);
    }

private:
    bool Done(const PinScript::Step& step) const {
        return step.reads == 0 ? script_->released.load() : taken_ >= step.reads;
    }

    std::shared_ptr<PinScript> script_;
    std::size_t step_ = 0;
    unsigned taken_ = 0;
};

// Options for an emulated board whose port A follows script.
inline EmulatedBoardOptions BoardWithPinScript(std::shared_ptr<PinScript> script) {
    EmulatedBoardOptions options;
    options.makeBehaviour = [script](std::uint8_t) { return std::make_unique<PinsByRead>(script); };
    return options;
}
