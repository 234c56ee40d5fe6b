// A board's plugs and events as both USB ends see them (emulator/model/board_lifecycle.h): a
// request of a plug that has gone never reaches the board, leaving the bus is logged once, a
// re-plug is a new plug with a fresh board, a re-enumeration a new plug unless the board was
// pulled meanwhile.
#include "emulator/model/board_lifecycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/model/board_model.h"

namespace {

constexpr SetupPacket kWriteB{0xC0, 2, 0x1F, 1, 2};
constexpr SetupPacket kReadA{0xC0, 3, 0, 0, 2};

// A board model that comes back as a new device after every answer, as a loaded chip does.
class Reenumerating : public BoardModel {
public:
    using BoardModel::BoardModel;
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override {
        BoardAnswer answer = BoardModel::AnswerWrite(setup, data);
        answer.reenumerates = true;
        return answer;
    }
    std::optional<BoardDescriptors> Reenumerate() override {
        return BoardDescriptors{std::vector<std::uint8_t>(18, 0), {}, {}, "loaded", {}};
    }
};

BoardLifecycle::Settings Of(BoardLifecycle::PowerUp powerUp, BoardFaults faults = {}) {
    return {std::move(powerUp), 0x5A, faults, 100, {}};
}

BoardLifecycle::PowerUp Model() {
    return [](std::uint8_t pins) { return std::make_unique<BoardModel>(pins); };
}

std::vector<std::string> Lines(const BoardLifecycle& lifecycle) {
    std::vector<std::string> lines;
    for (const BoardEvent& event : lifecycle.Events()) {
        lines.push_back(FormatBoardEvent(event));
    }
    return lines;
}

// Answers and records one request as a USB end does.
std::optional<BoardAnswer> Request(BoardLifecycle& lifecycle, unsigned plug,
                                   const SetupPacket& setup) {
    auto answer = lifecycle.Answer(plug, setup, {});
    if (answer) {
        lifecycle.Answered(plug, setup, {}, *answer, answer->data);
    }
    return answer;
}

TEST(BoardLifecycleTest, AReplugIsANewPlugWithAFreshBoardAndTheOutsidePins) {
    BoardLifecycle lifecycle(Of(Model()));
    ASSERT_TRUE(Request(lifecycle, 0, kWriteB));
    EXPECT_EQ(lifecycle.Ports().latches[1], 0x1F);
    lifecycle.PinsSet(0x3C);
    lifecycle.PutPinsOnBoard(0x3C);
    EXPECT_TRUE(lifecycle.Unplug());
    EXPECT_FALSE(lifecycle.Unplug());
    EXPECT_FALSE(Request(lifecycle, 0, kReadA)) << "a request of a plug that has gone";
    lifecycle.PowerUpAgain();
    EXPECT_TRUE(lifecycle.Replug());
    EXPECT_FALSE(lifecycle.Replug());
    lifecycle.Replugged();
    EXPECT_EQ(lifecycle.Plug(), 1U);
    EXPECT_FALSE(Request(lifecycle, 0, kReadA)) << "the old plug stays gone";
    const auto read = Request(lifecycle, 1, kReadA);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data[0], 0x3C);
    EXPECT_EQ(lifecycle.Ports().latches[1], 0x00);
    EXPECT_THAT(Lines(lifecycle),
                ::testing::ElementsAre(::testing::StartsWith("request 1: C0 02 001F"),
                                       ::testing::StartsWith("port A pins changed"),
                                       ::testing::StartsWith("unplugged"),
                                       ::testing::StartsWith("re-plugged"),
                                       ::testing::StartsWith("request 2: C0 03 0000")));
}

TEST(BoardLifecycleTest, AnAnswerThatLeavesTheBusIsLoggedOnceForItsPlug) {
    BoardFaults faults;
    faults.unplugAfter = 1;
    BoardLifecycle lifecycle(Of(Model(), faults));
    const auto answer = lifecycle.Answer(0, kReadA, {});
    ASSERT_TRUE(answer && answer->unplugAfterwards);
    EXPECT_TRUE(lifecycle.Answered(0, kReadA, {}, *answer, {}));
    EXPECT_FALSE(lifecycle.Plugged());
    // An answer of the same plug that a slow end records later leaves nothing more.
    EXPECT_FALSE(lifecycle.Answered(0, kReadA, {}, *answer, {}));
    const BoardAnswer stopped = BoardAnswer::Stopped("s51 hung");
    lifecycle.PowerUpAgain();
    lifecycle.Replug();
    EXPECT_TRUE(lifecycle.Answered(1, kReadA, {}, stopped, {}));
    EXPECT_THAT(Lines(lifecycle), ::testing::ElementsAre(::testing::StartsWith("request 1:"),
                                                         ::testing::StartsWith("unplugged"),
                                                         ::testing::StartsWith("request 2:"),
                                                         ::testing::StartsWith("request 3:"),
                                                         ::testing::StartsWith("stopped: s51 hung"),
                                                         ::testing::StartsWith("unplugged")));
}

TEST(BoardLifecycleTest, AReenumerationIsANewPlugUnlessTheBoardWasPulledMeanwhile) {
    BoardLifecycle lifecycle(
        Of([](std::uint8_t pins) { return std::make_unique<Reenumerating>(pins); }));
    ASSERT_TRUE(Request(lifecycle, 0, kReadA)->reenumerates);
    const auto descriptors = lifecycle.NewDescriptors();
    ASSERT_TRUE(descriptors);
    EXPECT_TRUE(lifecycle.Reenumerating(0));
    lifecycle.Reenumerated(*descriptors);
    EXPECT_EQ(lifecycle.Plug(), 1U);
    EXPECT_FALSE(Request(lifecycle, 0, kReadA)) << "the device the host knew is gone";

    ASSERT_TRUE(Request(lifecycle, 1, kReadA));
    lifecycle.Unplug();
    EXPECT_FALSE(lifecycle.Reenumerating(1));
    EXPECT_EQ(lifecycle.Plug(), 1U);
    // The end could not put it back: said once, with no second unplug.
    lifecycle.CouldNotPlug("the controller is busy");
    EXPECT_THAT(Lines(lifecycle),
                ::testing::ElementsAre(
                    ::testing::StartsWith("request 1:"),
                    ::testing::StartsWith("re-enumerated as 0000:0000 \"loaded\""),
                    ::testing::StartsWith("request 2:"), ::testing::StartsWith("unplugged"),
                    ::testing::StartsWith("stopped: the controller is busy")));
}

}  // namespace
