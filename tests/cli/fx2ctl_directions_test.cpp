// fx2ctl and the directions of single lines through the library to an emulated board: info as
// gpioinfo shows lines, direction's changes, and a line that is an input refused with the
// library's own sentence; on a board of version 2 and on one that answers three requests alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/fx2ctl_in_process.h"
#include "tests/support/emulated_board.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/three_request_board.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Words = std::vector<std::string>;

class Fx2ctlDirections : public ::testing::Test {
protected:
    ScratchFolder config_;
    ScopedVariable configHome_{"XDG_CONFIG_HOME", config_.path.string()};
    std::string namesFile_ =
        config_.Write("fx2-control/lines.conf", "relay1 = B0\nbutton = A3\npump = B0\n");
};

EmulatedBoardOptions PortA(std::uint8_t pins, bool threeRequests = false) {
    EmulatedBoardOptions options;
    options.portAPins = pins;
    return threeRequests ? ThreeRequestBoard(options) : options;
}

// The board's own requests, without the standard ones that read its strings.
std::vector<SetupPacket> VendorRequests(const EmulatedBoardForTest& emulated) {
    std::vector<SetupPacket> vendor;
    for (const SetupPacket& setup : emulated.Requests()) {
        if ((setup.requestType & 0x60) == 0x40) {
            vendor.push_back(setup);
        }
    }
    return vendor;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

TEST_F(Fx2ctlDirections, InfoShowsEveryLineAsGpioinfoDoes) {
    const struct {
        bool threeRequests;
        Words words;
        std::vector<SetupPacket> sent;
        // Lines 1 (A0), 4 (A3), 9 (B0) and 40 (E7) of its output, after the header.
        std::vector<std::string> shown;
    } cases[] = {
        // The board as it is: nothing sent but the questions, the whole state in one read.
        {false,
         {"info"},
         {Features(), ReadState()},
         {"\tline  0:\tA0\tunnamed\tinput\tlevel=0", "\tline  3:\tA3\t\"button\"\tinput\tlevel=1",
          "\tline  8:\tB0\t\"relay1\"\tinput\tlevel=1", "\tline 39:\tE7\tunnamed\tinput\tlevel=1"}},
        {false,
         {"info", "--mode", "0x0954"},
         {Mode(0x0954), Features(), ReadState()},
         {"\tline  0:\tA0\tunnamed\tinput\tlevel=0", "\tline  3:\tA3\t\"button\"\tinput\tlevel=1",
          "\tline  8:\tB0\t\"relay1\"\toutput\tlevel=0",
          "\tline 39:\tE7\tunnamed\toutput\tlevel=0"}},
        // A three-request board cannot say its directions: only a mode word sent here can.
        {true,
         {"info"},
         {Features(), Read(0), Read(1), Read(2), Read(3), Read(4)},
         {"\tline  0:\tA0\tunnamed\tunknown\tlevel=0",
          "\tline  3:\tA3\t\"button\"\tunknown\tlevel=1",
          "\tline  8:\tB0\t\"relay1\"\tunknown\tlevel=1",
          "\tline 39:\tE7\tunnamed\tunknown\tlevel=1"}},
        {true,
         {"--mode", "0x0954", "info"},
         {Mode(0x0954), Features(), Read(0), Read(1), Read(2), Read(3), Read(4)},
         {"\tline  0:\tA0\tunnamed\tinput\tlevel=0", "\tline  3:\tA3\t\"button\"\tinput\tlevel=1",
          "\tline  8:\tB0\t\"relay1\"\toutput\tlevel=0",
          "\tline 39:\tE7\tunnamed\toutput\tlevel=0"}},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(PortA(0x08, c.threeRequests));
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words) + (c.threeRequests ? " 3" : "");
        ASSERT_EQ(ran.status, 0) << shown << ran.err;
        EXPECT_THAT(ran.err, IsEmpty()) << shown;
        const std::vector<std::string> lines = Lines(ran.out);
        ASSERT_EQ(lines.size(), 1u + FX2_LINE_COUNT) << ran.out;
        EXPECT_EQ(lines[0], "1-1 \"fx2-control board\" - 40 lines:") << shown;
        EXPECT_EQ((std::vector<std::string>{lines[1], lines[4], lines[9], lines[40]}), c.shown)
            << shown;
        EXPECT_EQ(VendorRequests(emulated), c.sent) << shown << "\n" << emulated.Log();
    }
    // One object a line, without the header.
    EmulatedBoardForTest emulated(PortA(0x08));
    const Ran json = Fx2ctl({"info", "--json", "--mode", "0x0954"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), FX2_LINE_COUNT + 0u);
    EXPECT_EQ(lines[8],
              R"({"line":"B0","offset":8,"alias":"relay1","direction":"output","level":0})");
}

// direction changes single pins; the mode word that every command sends first would set whole
// ports again, so the command after it is told --no-mode.
TEST_F(Fx2ctlDirections, DirectionMakesSinglePinsInputsOrOutputs) {
    EmulatedBoardForTest emulated(PortA(0x00));
    const Ran direction = Fx2ctl({"direction", "button=out", "relay1=input", "B1=Output"});
    EXPECT_EQ(direction.status, 0) << direction.err;
    const Ran set = Fx2ctl({"--no-mode", "set", "button=1"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_THAT(direction.out + set.out + direction.err + set.err, IsEmpty());
    EXPECT_EQ(emulated.Wire(),
              (std::vector<WireRequest>{{Mode(0x0954)},
                                        {Features()},
                                        {SetDirections(0), {0x08, 0x08}},
                                        {SetDirections(1), {0x03, 0x02}},
                                        // The next program knows nothing: it reads the state.
                                        {Features()},
                                        {ReadState()},
                                        {ChangePins(0), {0x08, 0x00, 0x00}}}));
    EXPECT_EQ(emulated.Board().Ports().directions[0], 0x08);
    EXPECT_EQ(emulated.Board().Ports().latches[0], 0x08);
}

// The same answer as the library gives any program, and Python: its sentence, then what failed.
TEST_F(Fx2ctlDirections, ALineThatIsAnInputOrANewCallTheBoardLacksIsRefusedWithItsReason) {
    const struct {
        bool threeRequests;
        Words words;
        std::string said;
        std::vector<SetupPacket> sent;
    } cases[] = {
        {false,
         {"set", "button=1", "relay1=1"},
         "fx2-control: line A3 is an input: setting it would change no pin (make it an output "
         "first)\nfx2ctl: setting button relay1 failed\n",
         {Mode(0x0954)}},
        {true,
         {"toggle", "button"},
         "fx2-control: line A3 is an input: toggling it would change no pin (make it an output "
         "first)\nfx2ctl: toggling button failed\n",
         {Mode(0x0954)}},
        // Just powered up, every pin is an input, as the board's state says.
        {false,
         {"--no-mode", "set", "relay1=1"},
         "fx2-control: line B0 is an input: setting it would change no pin (make it an output "
         "first)\nfx2ctl: setting relay1 failed\n",
         {Features(), ReadState()}},
        {true,
         {"direction", "button=out"},
         "fx2-control: setting the directions of port A: the board's firmware does not offer "
         "per-line directions; load fx2-control's firmware\nfx2ctl: setting the direction of "
         "button failed\n",
         {Mode(0x0954), Features()}},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(PortA(0x08, c.threeRequests));
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 1) << shown;
        EXPECT_THAT(ran.out, IsEmpty()) << shown;
        EXPECT_EQ(ran.err, c.said) << shown;
        EXPECT_EQ(emulated.Requests(), c.sent) << shown << "\n" << emulated.Log();
    }
    // A three-request board cannot tell without a mode word: the write goes out.
    EmulatedBoardForTest emulated(PortA(0x08, true));
    const Ran ran = Fx2ctl({"--no-mode", "set", "relay1=1"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(emulated.Requests(), (std::vector<SetupPacket>{Features(), Read(1), Write(1, 0xFF)}));
}

TEST_F(Fx2ctlDirections, BadDirectionsAndInfoArgumentsSendNothing) {
    const struct {
        Words words;
        const char* named;
    } cases[] = {
        {{"direction"}, "direction needs LINE=DIRECTION"},
        {{"direction", "B0"},
         "'B0' has no DIRECTION: direction takes LINE=DIRECTION, such as "
         "B0=output"},
        {{"direction", "B0=up"}, "bad DIRECTION 'up' for B0: expected input or output, in or out"},
        {{"direction", "B0=in", "relay1=out"}, "line B0 named twice: 'B0' and 'relay1'"},
        {{"info", "A3"}, "unexpected argument 'A3' after info"},
        {{"info", "--count", "1"}, "--count does not go with info: watch and mon take it"},
    };
    EmulatedBoardForTest emulated;
    for (const auto& c : cases) {
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_THAT(ran.err, HasSubstr(std::string("fx2ctl: ") + c.named)) << shown << ran.err;
    }
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
}

}  // namespace
