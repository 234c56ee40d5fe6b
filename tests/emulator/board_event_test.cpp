#include "emulator/model/board_event.h"

#include <gtest/gtest.h>

namespace {

// Programs read these lines (the virtual board prints them): their form is an interface.
TEST(BoardEventTest, FormatsOneLineForEachEvent) {
    const BoardPorts ports{
        {0x77, 0xA5, 0x11, 0x3C, 0x22}, 0x5A, 0x0954, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}};
    BoardPorts singlePins = ports;
    singlePins.directions[1] = 0xF0;
    const SetupPacket mode{0xC0, 0, 0x0954, 0, 2};
    const SetupPacket unknown{0x40, 9, 0x1234, 0xABCD, 0};
    const SetupPacket changePins{0x40, 5, 0, 1, 3};
    const SetupPacket load{0x40, 0xA0, 0x0000, 0, 9};
    const SetupPacket product{0x80, 6, 0x0302, 0x0409, 0xFF};
    const std::vector<std::uint8_t> loaded = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        BoardEvent event;
        const char* line;
    };
    const Case cases[] = {
        {{BoardEventKind::Request, 1, mode, RequestOutcome::Replied, {0x54, 0x09}, ports},
         "request 1: C0 00 0954 0000 0002 MODE -> 54 09 | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        {{BoardEventKind::Request, 12, unknown, RequestOutcome::Stalled, {}, ports},
         "request 12: 40 09 1234 ABCD 0000 ? -> STALL | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        {{BoardEventKind::Request, 2, mode, RequestOutcome::ShortReply, {0x54}, ports},
         "request 2: C0 00 0954 0000 0002 MODE -> 54 (short reply) | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        {{BoardEventKind::Request, 3, mode, RequestOutcome::NoAnswer, {}, ports},
         "request 3: C0 00 0954 0000 0002 MODE -> NO ANSWER | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        // What the host sent: all of a request's few bytes, the start of a loader's many.
        {{BoardEventKind::Request,
          4,
          changePins,
          RequestOutcome::Replied,
          {},
          ports,
          {},
          {0x00, 0xF0, 0x00}},
         "request 4: 40 05 0000 0001 0003 CHANGE_PINS [00 F0 00] -> (no data) | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        {{BoardEventKind::Request, 5, load, RequestOutcome::Replied, {}, ports, {}, loaded},
         "request 5: 40 A0 0000 0000 0009 ? [01 02 03 04 05 06 07 08 ...] -> (no data) | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        // A standard request is none of the board's, whatever its number.
        {{BoardEventKind::Request, 7, product, RequestOutcome::Stalled, {}, ports},
         "request 7: 80 06 0302 0409 00FF ? -> STALL | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        // Single pins' directions, once they are not the mode word's.
        {{BoardEventKind::Request, 6, mode, RequestOutcome::Replied, {0x54, 0x09}, singlePins},
         "request 6: C0 00 0954 0000 0002 MODE -> 54 09 | "
         "mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22 OE=00/F0/FF/FF/FF"},
        {{BoardEventKind::PortAChanged, 0, {}, RequestOutcome::Replied, {}, ports},
         "port A pins changed | mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        {{BoardEventKind::Unplugged, 0, {}, RequestOutcome::Replied, {}, ports},
         "unplugged | mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
        {{BoardEventKind::Replugged, 0, {}, RequestOutcome::Replied, {}, ports},
         "re-plugged | mode=0954 PA=5A/77 PB=A5 PC=11 PD=3C PE=22"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FormatBoardEvent(test.event), test.line);
    }
}

}  // namespace
