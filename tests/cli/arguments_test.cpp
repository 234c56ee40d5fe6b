// fx2ctl's command line, before anything reaches a board: what each command line asks for, and
// for each wrong one the argument it names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/fx2ctl_in_cpp.h"
#include "tests/support/port_value_cases.h"
#include "tests/support/scratch_folder.h"

namespace {

using ::testing::HasSubstr;
using Words = std::vector<std::string>;

Invocation Accepted(const Words& words, const char* boardVariable = nullptr) {
    const ParsedArguments parsed = ParseArguments(words, boardVariable);
    EXPECT_TRUE(parsed.invocation) << ::testing::PrintToString(words) << ": " << parsed.error;
    return parsed.invocation.value_or(Invocation{});
}

std::string Refused(const Words& words, const char* boardVariable = nullptr) {
    const ParsedArguments parsed = ParseArguments(words, boardVariable);
    EXPECT_FALSE(parsed.invocation) << ::testing::PrintToString(words);
    return parsed.error;
}

TEST(Fx2ctlArguments, OptionsComeBeforeTheCommandAndOnlyWatchHasOptionsAfterIt) {
    const Invocation write =
        Accepted({"--board", "1-1.4", "--mode=0x0154", "--json", "write", "B", "-0x10"});
    EXPECT_EQ(write.command, CliCommand::Write);
    EXPECT_EQ(write.board, (ChosenBoard{"1-1.4", "--board 1-1.4"}));
    EXPECT_EQ(write.modeFirst, 0x0154);
    EXPECT_TRUE(write.json);
    // "-0x10" is the value 16, and "--json" after the command is the option, which write does
    // not take.
    EXPECT_THAT(Refused({"write", "B", "-0x10", "d", "--json"}),
                HasSubstr("--json does not go with write"));
    EXPECT_EQ(Accepted({"write", "B", "-0x10", "d", "$1F"}).writes,
              (std::vector<PortWrite>{{1, 16}, {3, 31}}));
    // A command that prints JSON takes --json after its word as well.
    for (const Words& words :
         {Words{"list", "--json"}, Words{"read", "A", "--json", "B"}, Words{"watch", "--json", "A"},
          Words{"get", "--json", "A3"}, Words{"mon", "A3", "--json"},
          Words{"--json", "get", "--json", "A3"}}) {
        EXPECT_TRUE(Accepted(words).json) << ::testing::PrintToString(words);
    }

    const Invocation watch = Accepted({"--no-mode", "watch", "--interval", "5", "a", "--count=3"});
    EXPECT_EQ(watch.command, CliCommand::Watch);
    EXPECT_EQ(watch.ports, std::vector<std::uint8_t>{0});
    EXPECT_EQ(watch.intervalMs, 5u);
    EXPECT_EQ(watch.count, 3u);
    EXPECT_EQ(watch.modeFirst, std::nullopt);

    const Invocation read = Accepted({"read", "A", "4", "c"});
    EXPECT_EQ(read.ports, (std::vector<std::uint8_t>{0, 4, 2}));
    EXPECT_EQ(read.modeFirst, 0x0954);  // the window's word, unless told otherwise
    EXPECT_EQ(read.board, std::nullopt);
    EXPECT_EQ(Accepted({"watch", "A"}).intervalMs, 100u);
    EXPECT_EQ(Accepted({"watch", "A"}).count, std::nullopt);
    EXPECT_EQ(Accepted({"mode"}).modeWord, 0x0954);
    EXPECT_EQ(Accepted({"mode", "0954"}).modeWord, 954);  // decimal by the value rule
    EXPECT_EQ(Accepted({"mode", "1F"}).modeWord, 0x1F);
    EXPECT_EQ(Accepted({"--help", "nonsense"}).command, CliCommand::Help);
    EXPECT_EQ(Accepted({"-h"}).command, CliCommand::Help);
    EXPECT_EQ(Accepted({"read", "-h"}).command, CliCommand::Help);
    EXPECT_EQ(Accepted({"--version"}).command, CliCommand::Version);
}

TEST(Fx2ctlArguments, DoubleDashEndsTheOptions) {
    // After it, a word that looks like an option is the command's argument.
    EXPECT_EQ(Accepted({"write", "B", "--", "-x10"}).writes, (std::vector<PortWrite>{{1, 16}}));
    EXPECT_EQ(Accepted({"watch", "A", "--count", "2", "--"}).count, 2u);
    EXPECT_THAT(Refused({"watch", "--", "A", "--count", "2"}), HasSubstr("unexpected argument"));
    const Invocation read = Accepted({"--no-mode", "--", "read", "A"});
    EXPECT_EQ(read.command, CliCommand::Read);
    EXPECT_EQ(read.modeFirst, std::nullopt);
    // Before the command word it ends every option, help and version included.
    EXPECT_THAT(Refused({"--", "--help"}), HasSubstr("unknown command '--help'"));
    EXPECT_THAT(Refused({"--", "-h"}), HasSubstr("unknown command '-h'"));
    EXPECT_THAT(Refused({"--json", "--", "--version"}), HasSubstr("unknown command '--version'"));
    EXPECT_THAT(Refused({"--", "read", "--help"}), HasSubstr("bad PORT '--help'"));
    EXPECT_EQ(Accepted({"--", "write", "B", "-x10"}).writes, (std::vector<PortWrite>{{1, 16}}));
    // An option that takes a value takes it before "--" ends the options.
    EXPECT_EQ(Accepted({"--board", "1", "--", "read", "A"}).board, (ChosenBoard{"1", "--board 1"}));
    const ScratchFolder folder;
    const std::string rig = folder.Write("rig.conf", "relay1 = D7\n");
    EXPECT_EQ(Accepted({"--lines", rig, "--", "get", "relay1"}).lines,
              (std::vector<NamedLine>{{"relay1", 31}}));
}

TEST(Fx2ctlArguments, AnOptionAfterTheCommandWordIsTakenAsOne) {
    EXPECT_EQ(Accepted({"get", "A3", "--board", "1"}).board, (ChosenBoard{"1", "--board 1"}));
    EXPECT_EQ(Accepted({"read", "A", "--board=1-2"}).board, (ChosenBoard{"1-2", "--board 1-2"}));
    const Invocation write = Accepted({"write", "B", "1", "--mode", "0x0955", "D", "2"});
    EXPECT_EQ(write.modeFirst, 0x0955);
    EXPECT_EQ(write.writes, (std::vector<PortWrite>{{1, 1}, {3, 2}}));
    EXPECT_EQ(Accepted({"toggle", "B0", "--no-mode"}).modeFirst, std::nullopt);
    EXPECT_EQ(Accepted({"-v"}).command, CliCommand::Version);
    EXPECT_EQ(Accepted({"watch", "A", "--version"}).command, CliCommand::Version);
}

TEST(Fx2ctlArguments, EveryWrongCommandLineNamesWhatIsWrong) {
    const struct {
        Words words;
        const char* named;
    } cases[] = {
        {{}, "no command"},
        {{"reed", "A"}, "unknown command 'reed'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--verbose", "list"}, "unknown option '--verbose'"},
        {{"--json=yes", "list"}, "--json takes no value"},
        {{"--board"}, "--board needs a value"},
        {{"--board", "x", "read", "A"}, "bad --board 'x': expected a board's index"},
        {{"--board", "1-0", "read", "A"}, "bad --board '1-0'"},
        {{"--mode", "0x10000", "read", "A"}, "bad --mode '0x10000'"},
        {{"--mode", "0x2000", "read", "A"}, "bad --mode '0x2000'"},  // bit 13 is always clear
        {{"--mode", "1", "--no-mode", "read", "A"}, "--mode and --no-mode exclude each other"},
        {{"--no-mode", "mode"}, "--no-mode does not go with mode"},
        {{"--mode", "1", "mode", "2"}, "--mode does not go with mode"},
        {{"list", "A"}, "unexpected argument 'A' after list"},
        {{"mode", "1", "2"}, "unexpected argument '2' after mode"},
        {{"mode", "G"}, "bad WORD 'G'"},
        {{"write"}, "write needs PORT VALUE pairs"},
        {{"write", "B", "1", "D"}, "'D' has no VALUE"},
        {{"write", "F", "1"}, "bad PORT 'F'"},
        {{"write", "B", "1", "D", "300"}, "bad VALUE '300' for port D"},
        {{"read"}, "read needs a PORT"},
        {{"read", "A", "5"}, "bad PORT '5'"},
        {{"read", "AB"}, "bad PORT 'AB'"},
        {{"watch", "A", "B"}, "unexpected argument 'B' after watch"},
        {{"watch", "A", "--interval", "0"}, "bad --interval '0'"},
        {{"watch", "A", "--interval", "1.5"}, "bad --interval '1.5'"},
        {{"watch", "A", "--count", "-1"}, "bad --count '-1'"},
        {{"watch", "A", "--count"}, "bad --count: expected"},
        {{"watch", "A", "--count", "99999999999"}, "bad --count '99999999999'"},
        {{"watch", "--intervals"}, "unknown option '--intervals'"},
        {{"get", "-n", "relay1"}, "--count does not go with get: watch and mon take it"},
        {{"get", "-x", "relay1"}, "unknown option '-x'"},
        {{"--boa", "1", "read", "A"}, "unknown option '--boa'"},  // only whole names count
        {{"--count", "3", "watch", "A"},
         "--count goes after the command word: watch and mon take it"},
        {{"list", "--board", "1"}, "--board does not go with list"},
        {{"mode", "1", "--no-mode"}, "--no-mode does not go with mode, which sends the WORD"},
        {{"--board", "1", "read", "A", "--board=2"}, "--board given more than once"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Refused(c.words), HasSubstr(c.named)) << ::testing::PrintToString(c.words);
    }
}

TEST(Fx2ctlArguments, WriteTakesEachValueOfTheWindowTable) {
    for (const PortValueCase& c : kPortValueCases) {
        const ParsedArguments parsed = ParseArguments({"write", "B", std::string(c.text)}, nullptr);
        ASSERT_EQ(parsed.invocation.has_value(), c.value.has_value()) << "\"" << c.text << "\"";
        if (c.value) {
            EXPECT_EQ(parsed.invocation->writes, (std::vector<PortWrite>{{1, *c.value}}));
        } else {
            EXPECT_THAT(parsed.error, HasSubstr("bad VALUE")) << "\"" << c.text << "\"";
        }
    }
}

TEST(Fx2ctlArguments, TheBoardVariableCountsWhereABoardIsOpenedAndTheOptionOverridesIt) {
    EXPECT_EQ(Accepted({"read", "A"}, "1-2").board, (ChosenBoard{"1-2", "FX2_CONTROL_BOARD=1-2"}));
    EXPECT_EQ(Accepted({"--board", "0", "read", "A"}, "nonsense").board->saidAs, "--board 0");
    EXPECT_THAT(Refused({"mode"}, "nonsense"), HasSubstr("bad FX2_CONTROL_BOARD 'nonsense'"));
    // list shows every board, so a wrong variable does not stop it.
    EXPECT_EQ(Accepted({"list"}, "nonsense").board, std::nullopt);
}

TEST(Fx2ctlArguments, APortIsOneLetterOrDigit) {
    const struct {
        const char* text;
        std::optional<std::uint8_t> port;
    } cases[] = {
        {"A", 0}, {"a", 0},  {"0", 0},  {"B", 1}, {"d", 3},   {"3", 3},  {"E", 4},
        {"4", 4}, {"F", {}}, {"5", {}}, {"", {}}, {"AA", {}}, {"-", {}}, {"\xC3\x84", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParsePortArgument(c.text), c.port) << "\"" << c.text << "\"";
    }
}

TEST(Fx2ctlArguments, LineCommandsTakeLinesAndTheirOptionsAfterTheWord) {
    const Invocation get = Accepted({"get", "--numeric", "a3", "E7"});
    EXPECT_EQ(get.command, CliCommand::Get);
    EXPECT_EQ(get.lines, (std::vector<NamedLine>{{"a3", 3}, {"E7", 39}}));
    EXPECT_TRUE(get.numeric);
    EXPECT_EQ(Accepted({"get", "A3", "A3"}).lines.size(), 2u);  // get may read a line twice

    const Invocation set = Accepted({"set", "B0=on", "d7=0", "C1=Inactive"});
    EXPECT_EQ(set.lines, (std::vector<NamedLine>{{"B0", 8}, {"d7", 31}, {"C1", 17}}));
    EXPECT_EQ(set.levels, (std::vector<unsigned>{1, 0, 0}));
    EXPECT_EQ(set.modeFirst, 0x0954);
    // Without a mode word the board's own is unknown: a write to port A goes out.
    EXPECT_EQ(Accepted({"--no-mode", "set", "A3=1"}).lines, (std::vector<NamedLine>{{"A3", 3}}));
    EXPECT_EQ(Accepted({"--mode", "0x0955", "toggle", "A3"}).modeFirst, 0x0955);

    const Invocation mon = Accepted({"mon", "A3"});
    EXPECT_EQ(mon.edges, FX2_EDGES_BOTH);
    EXPECT_EQ(mon.periodNs, 10'000'000u);
    EXPECT_EQ(mon.debounceNs, 0u);
    EXPECT_EQ(mon.count, std::nullopt);
    EXPECT_EQ(mon.edgeClock, EdgeClock::Monotonic);
    const Invocation options = Accepted({"mon", "--edges", "rising", "A3", "--debounce=5ms",
                                         "--interval", "0", "B0", "--count", "2", "--utc"});
    EXPECT_EQ(options.lines, (std::vector<NamedLine>{{"A3", 3}, {"B0", 8}}));
    EXPECT_EQ(options.edges, FX2_EDGE_RISING);
    EXPECT_EQ(options.debounceNs, 5'000'000u);
    EXPECT_EQ(options.periodNs, 0u);
    EXPECT_EQ(options.count, 2u);
    EXPECT_EQ(options.edgeClock, EdgeClock::Utc);
    EXPECT_EQ(Accepted({"mon", "A3", "--localtime"}).edgeClock, EdgeClock::Local);
    EXPECT_EQ(Accepted({"mon", "A3", "--format", "%e %l"}).edgeFormat, "%e %l");
    EXPECT_EQ(Accepted({"mon", "A3", "--edges", "falling"}).edges, FX2_EDGE_FALLING);

    // --lines names the names file before the word or after it, among the lines.
    const ScratchFolder folder;
    const std::string rig = folder.Write("rig.conf", "relay1 = D7\n");
    const std::vector<NamedLine> relay = {{"relay1", 31}};
    for (const Words& words :
         {Words{"--lines", rig, "get", "relay1"}, Words{"get", "relay1", "--lines", rig},
          Words{"set", "--lines=" + rig, "relay1=1"}, Words{"toggle", "relay1", "--lines", rig},
          Words{"mon", "--lines", rig, "relay1", "--count", "1"}}) {
        EXPECT_EQ(Accepted(words).lines, relay) << ::testing::PrintToString(words);
    }
}

TEST(Fx2ctlArguments, LevelsTakeTheirWordsAndPeriodsTheirUnits) {
    const struct {
        const char* text;
        std::optional<unsigned> level;
    } levels[] = {{"1", 1},   {"0", 0},    {"on", 1},    {"OFF", 0},    {"High", 1},
                  {"low", 0}, {"TRUE", 1}, {"false", 0}, {"active", 1}, {"inactive", 0},
                  {"2", {}},  {"", {}},    {"yes", {}},  {"01", {}},    {"on ", {}}};
    for (const auto& c : levels) {
        EXPECT_EQ(ParseLevelArgument(c.text), c.level) << "\"" << c.text << "\"";
    }
    const struct {
        const char* text;
        std::optional<std::uint64_t> ns;
    } periods[] = {{"10", 10'000'000},
                   {"0", 0},
                   {"500us", 500'000},
                   {"10ms", 10'000'000},
                   {"2s", 2'000'000'000},
                   {"0s", 0},
                   {"1.5ms", {}},
                   {"10m", {}},
                   {"-1", {}},
                   {"", {}},
                   {"ms", {}},
                   {"10 ms", {}},
                   {"10MS", {}},
                   {"99999999999999999999", {}},
                   {"18446744074s", {}}};
    for (const auto& c : periods) {
        EXPECT_EQ(ParsePeriodArgument(c.text), c.ns) << "\"" << c.text << "\"";
    }
}

TEST(Fx2ctlArguments, EveryWrongLineCommandNamesWhatIsWrong) {
    const struct {
        Words words;
        const char* named;
    } cases[] = {
        {{"get"}, "get needs a LINE"},
        {{"set"}, "set needs LINE=LEVEL"},
        {{"mon"}, "mon needs a LINE"},
        {{"get", "relay9"}, "bad LINE 'relay9': expected A0 to E7"},
        {{"get", "B8"}, "bad LINE 'B8'"},
        {{"toggle", "A"}, "bad LINE 'A'"},
        {{"set", "B0=2"}, "bad LEVEL '2' for B0"},
        {{"set", "B0"}, "'B0' has no LEVEL"},
        {{"set", "B8=1"}, "bad LINE 'B8'"},
        {{"set", "B0=1", "b0=0"}, "line B0 named twice: 'B0' and 'b0'"},
        {{"toggle", "C2", "C2"}, "line C2 named twice"},
        {{"mon", "A3", "a3"}, "line A3 named twice"},
        {{"get", "--numeric=1", "A3"}, "--numeric takes no value"},
        {{"--json", "get", "--numeric", "A3"}, "--numeric does not go with --json"},
        {{"mon", "A3", "--interval", "1.5ms"}, "bad --interval '1.5ms': expected a period"},
        {{"mon", "A3", "--debounce", "-1"}, "bad --debounce '-1'"},
        {{"mon", "A3", "--interval"}, "bad --interval: expected a period"},
        {{"mon", "A3", "--edges", "up"}, "bad --edges 'up': expected rising, falling or both"},
        {{"mon", "A3", "--count", "0"}, "bad --count '0': expected a number of edges"},
        {{"mon", "A3", "--utc", "--localtime"}, "--utc and --localtime exclude each other"},
        {{"mon", "A3", "--format", "%S", "--utc"}, "--utc does not go with --format"},
        {{"--json", "mon", "A3", "--format", "%S"}, "--json does not go with --format"},
        {{"mon", "A3", "--format", "%S %q"}, "bad --format '%S %q': unknown %q"},
        {{"mon", "A3", "--format", "100%"}, "bad --format '100%': it ends in a lone %"},
        {{"watch", "A", "--edges", "both"}, "--edges does not go with watch: mon takes it"},
        {{"--lines"}, "bad --lines: expected a file of line names"},
        {{"mon", "A3", "--lines"}, "bad --lines: expected a file of line names"},
        {{"--lines", "a.conf", "get", "A3", "--lines", "b.conf"}, "--lines given more than once"},
        {{"get", "A3", "--lines", "a.conf", "--lines=b.conf"}, "--lines given more than once"},
        {{"get", "--json", "--numeric", "A3"}, "--numeric does not go with --json"},
        {{"get", "A3", "--json=1"}, "--json takes no value"},
        {{"mon", "A3", "--format", "%S", "--json"}, "--json does not go with --format"},
        {{"set", "B0=1", "--json"}, "--json does not go with set"},  // set prints nothing
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Refused(c.words), HasSubstr(c.named)) << ::testing::PrintToString(c.words);
    }
}

}  // namespace
