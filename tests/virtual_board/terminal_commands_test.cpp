#include "virtual_board/terminal_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "virtual_board/terminal_lines.h"

namespace {

using Kind = TerminalCommand::Kind;

TEST(TerminalCommands, ParsesEachLine) {
    struct Case {
        const char* line;
        TerminalCommand expected;
    };
    const Case cases[] = {
        {"a 5A", {Kind::kSetPortA, 0x5A}},
        {"  A 0x3c  ", {Kind::kSetPortA, 0x3C}},
        {"unplug", {Kind::kUnplug}},
        {"plug", {Kind::kPlug}},
        {"help", {Kind::kHelp}},
        {"", {Kind::kNothing}},
        {"   ", {Kind::kNothing}},
        // Mistyped lines must not act: a wrong value would silently change what the window reads.
        {"a", {Kind::kUnknown}},
        {"a 100", {Kind::kUnknown}},
        {"a 5A 6", {Kind::kUnknown}},
        {"unplug now", {Kind::kUnknown}},
        {"replug", {Kind::kUnknown}},
        // With several boards, the board's number comes first.
        {"2 unplug", {Kind::kUnplug, 0, 2}},
        {" 12 plug", {Kind::kPlug, 0, 12}},
        {"2 a 5A", {Kind::kSetPortA, 0x5A, 2}},
        {"0 unplug", {Kind::kUnknown}},
        {"2x unplug", {Kind::kUnknown}},
        {"2", {Kind::kUnknown, 0, 2}},
        {"2 help", {Kind::kUnknown, 0, 2}},
        {"unplug 2", {Kind::kUnknown}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTerminalCommand(c.line), c.expected) << '"' << c.line << '"';
    }
}

// A line of any length costs one look at each byte; past the limit it is dropped whole.
TEST(TerminalLines, CutsLinesFromPiecesAndDropsOverlongOnes) {
    TerminalLines lines;
    std::vector<std::pair<std::string, bool>> seen;
    const auto onLine = [&](const std::string& line, bool tooLong) {
        seen.emplace_back(line, tooLong);
    };
    lines.Feed("a 5", onLine);
    lines.Feed("A\nunplug\npl", onLine);
    const std::string longer(TerminalLines::kMaxLength + 1, 'x');
    for (int i = 0; i < 1000; ++i) {
        lines.Feed(longer, onLine);
        EXPECT_LE(lines.Held(), TerminalLines::kMaxLength);
    }
    lines.Feed("\n" + std::string(TerminalLines::kMaxLength, 'y') + "\n", onLine);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"a 5A", false},
                        {"unplug", false},
                        {"", true},  // "pl" and the long rest
                        {std::string(TerminalLines::kMaxLength, 'y'), false}}));
}

}  // namespace
