// fx2ctl's line commands (get, set, toggle, mon) through the library and the real driver to an
// emulated board: their requests on the wire, their lines, names from the names file, and the
// command lines refused before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/fx2ctl.h"
#include "tests/cli/fx2ctl_in_process.h"
#include "tests/support/emulated_board.h"
#include "tests/support/pins_by_read.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::IsEmpty;
using Words = std::vector<std::string>;
using Step = PinScript::Step;

const SetupPacket kWindowMode = Mode(0x0954);
constexpr const char* kSeconds = R"([0-9]+\.[0-9]{9})";

// The names of this setup, where the configuration folder says, for each test.
class Fx2ctlLines : public ::testing::Test {
protected:
    ScratchFolder config_;
    ScopedVariable configHome_{"XDG_CONFIG_HOME", config_.path.string()};
    std::string namesFile_ =
        config_.Write("fx2-control/lines.conf", "relay1 = B0\nlamp = b2  # front\nbutton = A3\n");
};

EmulatedBoardOptions PortA(std::uint8_t pins) {
    EmulatedBoardOptions options;
    options.portAPins = pins;
    return options;
}

// On a board of version 2: one port read with its own request, several with the board's state,
// and each port set or toggled with one change of its pins on the board.
TEST_F(Fx2ctlLines, EachCommandSendsOneRequestForEachPortAndPrintsItsLine) {
    const std::string rig = config_.Write("rig.conf", "relay1 = D7\n");
    const struct {
        Words words;
        std::vector<SetupPacket> sent;
        std::string printed;
    } cases[] = {
        {{"get", "a3", "relay1", "A0"},
         {kWindowMode, Features(), ReadState()},
         "a3=1 relay1=0 A0=0\n"},
        {{"get", "--numeric", "A3", "button", "A1"}, {kWindowMode, Read(0)}, "1 1 1\n"},
        {{"--json", "get", "button", "B7"},
         {kWindowMode, Features(), ReadState()},
         "{\"button\":1,\"B7\":0}\n"},
        {{"get", "button", "--json", "B7"},
         {kWindowMode, Features(), ReadState()},
         "{\"button\":1,\"B7\":0}\n"},
        // A JSON object names each key once; a line under two names is two keys.
        {{"--json", "get", "A3", "A3", "a3"}, {kWindowMode, Read(0)}, "{\"A3\":1,\"a3\":1}\n"},
        {{"set", "relay1=on", "D7=1", "lamp=HIGH", "B1=off"},
         {kWindowMode, Features(), ChangePins(1), ChangePins(3)},
         ""},
        {{"--lines", rig, "set", "relay1=active"}, {kWindowMode, Features(), ChangePins(3)}, ""},
        {{"set", "relay1=active", "--lines", rig}, {kWindowMode, Features(), ChangePins(3)}, ""},
        {{"toggle", "B0", "lamp", "E7"},
         {kWindowMode, Features(), ChangePins(1), ChangePins(4)},
         ""},
        {{"--mode", "0x0955", "set", "A0=1"}, {Mode(0x0955), Features(), ChangePins(0)}, ""},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(PortA(0x0A));
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 0) << shown << ran.err;
        EXPECT_THAT(ran.err, IsEmpty()) << shown;
        EXPECT_EQ(ran.out, c.printed) << shown;
        EXPECT_EQ(emulated.Requests(), c.sent) << shown << "\n" << emulated.Log();
    }
}

TEST_F(Fx2ctlLines, BadLinesLevelsNamesAndWritesToInputsSendNothing) {
    const std::string twice = config_.Write("twice.conf", "relay1 = B0\n\nrelay1 = B1\n");
    const struct {
        Words words;
        std::string line;
    } cases[] = {
        {{"get", "relay9"},
         "bad LINE 'relay9': expected A0 to E7 (a port A to E and a bit 0 to "
         "7, either case) or a name of " +
             namesFile_},
        {{"toggle", "B8"}, "bad LINE 'B8'"},
        {{"set", "B0=2"}, "bad LEVEL '2' for B0: expected 1 or 0, on or off"},
        {{"set", "relay1=1", "B0=0"}, "line B0 named twice: 'relay1' and 'B0'"},
        {{"mon", "button", "a3"}, "line A3 named twice: 'button' and 'a3'"},
        {{"--lines", twice, "get", "A3"},
         "bad line names: " + twice + ":3: 'relay1' is named already, on line 1"},
        {{"mon", "A3", "--interval", "10min"}, "bad --interval '10min': expected a period"},
    };
    EmulatedBoardForTest emulated;
    for (const auto& c : cases) {
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_THAT(ran.out, IsEmpty()) << shown;
        EXPECT_THAT(ran.err.substr(0, ran.err.find('\n')),
                    ::testing::StartsWith("fx2ctl: " + c.line))
            << shown;
        EXPECT_THAT(ran.err, ::testing::EndsWith("\nTry 'fx2ctl --help'.\n")) << shown;
    }
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
}

TEST_F(Fx2ctlLines, MonPrintsEachEdgeInTheFormAskedAndNoneForTheLevelAtStart) {
    const std::string rising = std::string("^") + kSeconds + "\trising\tbutton\n";
    const std::string utc =
        R"(20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{9})";
    const std::string local = utc + "[+-][0-9]{2}:[0-9]{2}";
    const std::string jsonRising = std::string(R"(^\{"time":)") + kSeconds +
                                   R"(,"clock":"monotonic","line":"button","edge":"rising"\}
$)";
    // A3 rises at the second read, A0 at the third; both fall at the fourth.
    static const std::vector<Step> riseThenFall = {{0x00, 1}, {0x08, 1}, {0x09, 1}, {0x00, 1}};
    const struct {
        Words options;
        std::string printed;  // a pattern of the whole output
        std::vector<Step> pins = riseThenFall;
    } cases[] = {
        {{},
         rising + kSeconds + "\trising\tA0\n" + kSeconds + "\tfalling\tbutton\n" + kSeconds +
             "\tfalling\tA0\n$"},
        {{"--edges", "falling"},
         std::string("^") + kSeconds + "\tfalling\tbutton\n" + kSeconds + "\tfalling\tA0\n$"},
        {{"--utc", "--count", "1"}, "^" + utc + "Z\trising\tbutton\n$"},
        {{"--localtime", "--count", "1"}, "^" + local + "\trising\tbutton\n$"},
        {{"--format", "%e %E %l %% %S", "--count", "1"},
         std::string("^1 rising button % ") + kSeconds + "\n$"},
        {{"--format", "%U %L %l", "--count", "1"}, "^" + utc + "Z " + local + " button\n$"},
        {{"--count", "1", "--json"}, jsonRising},  // --json before the word
        {{"--json", "--count", "1"}, jsonRising},  // and after it
        {{"--json", "--utc", "--count", "1"},
         std::string(R"(^\{"time":1[0-9]{9}\.[0-9]{9},"clock":"realtime","line":"button")")},
        // libgpiod's spellings of the same options.
        {{"-e", "falling", "-n", "1"}, std::string("^") + kSeconds + "\tfalling\tbutton\n$"},
        {{"--num-events=1", "-F", "%E %l"}, "^rising button\n$"},
        {{"--debounce-period", "0", "-n", "1"}, rising + "$"},
        {{"-p", "0", "--count", "1"}, rising + "$"},
        {{"-q", "-n", "2"}, "^$"},
        // A3 high from the start: its level then is no edge, its fall at the fourth read is.
        {{"--edges", "both"},
         std::string("^") + kSeconds + "\trising\tA0\n" + kSeconds + "\tfalling\tbutton\n$",
         {{0x08, 2}, {0x09, 1}, {0x00, 1}}},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(BoardWithPinScript(std::make_shared<PinScript>(c.pins)));
        Words words = {"mon", "button", "A0", "--interval", "1ms"};
        const bool json = !c.options.empty() && c.options.back() == "--json";
        if (json) {
            words.insert(words.begin(), "--json");
        }
        words.insert(words.end(), c.options.begin(), c.options.end() - (json ? 1 : 0));
        if (c.options.empty() || c.options.front() == "--edges") {
            words.insert(words.end(), {"--count", c.options.empty() ? "4" : "2"});
        }
        const Ran ran = Fx2ctl(words);
        const std::string shown = ::testing::PrintToString(words);
        EXPECT_EQ(ran.status, 0) << shown << ran.err;
        EXPECT_THAT(ran.out, ContainsRegex(c.printed)) << shown;
        const std::vector<SetupPacket> sent = emulated.Requests();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), kWindowMode);
        for (std::size_t i = 1; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i], Read(0)) << shown;
        }
    }
}

// mon ends at its first edge (--count 1), so the reads it took show which edge that was: the
// bounce at the second read, or the level that came to stay at the sixth, once it has held.
TEST_F(Fx2ctlLines, MonDebounceDropsABounceShorterThanThePeriod) {
    for (const char* debounce : {"0", "3ms"}) {
        EmulatedBoardForTest emulated(BoardWithPinScript(std::make_shared<PinScript>(
            std::vector<Step>{{0x00, 1}, {0x01, 1}, {0x00, 3}, {0x01, 1}})));
        const Ran ran =
            Fx2ctl({"mon", "A0", "--interval", "500us", "--debounce", debounce, "--count", "1"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_THAT(ran.out, ContainsRegex(std::string("^") + kSeconds + "\trising\tA0\n$"));
        const std::size_t reads = emulated.Requests().size() - 1;
        if (std::string(debounce) == "0") {
            EXPECT_EQ(reads, 2u);
        } else {
            EXPECT_GE(reads, 7u);  // seen at the sixth, held at a later one
        }
    }
}

TEST_F(Fx2ctlLines, MonEndsWithTheReasonWhenAReadFails) {
    EmulatedBoardOptions options;
    options.faults.unplugAfter = 3;  // the mode word and two reads
    EmulatedBoardForTest emulated(options);
    const Ran ran = Fx2ctl({"mon", "button", "--interval", "1ms"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_THAT(ran.out, IsEmpty());
    EXPECT_EQ(ran.err,
              "fx2-control: reading port A: the board at 1-1 is gone (unplugged?)\n"
              "fx2ctl: watching button failed\n");
}

TEST_F(Fx2ctlLines, ARefusedRequestIsNamedWithTheLines) {
    const struct {
        unsigned stalled;
        Words words;
        const char* line;
    } cases[] = {
        // The mode word, then what the board offers: the third is the first of the lines.
        {3, {"get", "A3", "relay1"}, "reading A3 relay1"},
        {3, {"set", "relay1=1"}, "setting relay1"},
        {3, {"toggle", "lamp", "C0"}, "toggling lamp C0"},
        {2, {"mon", "A3"}, "watching A3"},
    };
    for (const auto& c : cases) {
        EmulatedBoardOptions options;
        options.faults.stallOn = c.stalled;
        EmulatedBoardForTest emulated(options);
        const Ran ran = Fx2ctl(c.words);
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.out, IsEmpty());
        EXPECT_EQ(ran.err, std::string("fx2ctl: ") + c.line + " failed: the board refused it\n");
    }
}

// What a person typed, a names file or a variable says is shown without the bytes that would act
// on the terminal: an escape would retitle it, clear it or change its colours.
TEST_F(Fx2ctlLines, NoControlByteOfWhatWasGivenReachesStandardError) {
    const std::string retitle = "\x1b]0;pwned\a";
    const std::string file = config_.Write("evil.conf", retitle + " = B0\n");
    const struct {
        Words words;
        const char* boardVariable;
        std::optional<std::string> usbIds;
    } cases[] = {
        {{"read", retitle}, nullptr, {}},
        {{"get",
          "\x9b"
          "31m"},
         nullptr,
         {}},
        {{"--lines", file, "get", "A0"}, nullptr, {}},
        {{"read", "A"}, "\x1b[2J", {}},
        {{"read", "A"}, nullptr, "\x1b[2J"},
        {{"--board", "\x1b[2J", "read", "A"}, nullptr, {}},
    };
    EmulatedBoardForTest emulated;
    for (const auto& c : cases) {
        const ScopedVariable usbIds("FX2_CONTROL_USB_IDS", c.usbIds);
        const Ran ran = Fx2ctl(c.words, c.boardVariable);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_THAT(ran.err, ::testing::HasSubstr("?")) << shown;
        EXPECT_THAT(ran.err, ::testing::Not(ContainsRegex("[\x01-\x09\x0b-\x1f\x7f]"))) << shown;
        EXPECT_EQ(ran.err.find("\x9b"), std::string::npos) << shown;
    }
}

}  // namespace
