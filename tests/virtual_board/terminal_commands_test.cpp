#include "virtual_board/terminal_commands.h"

#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTerminalCommand(c.line), c.expected) << '"' << c.line << '"';
    }
}

}  // namespace
