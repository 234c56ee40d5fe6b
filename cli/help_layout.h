// How fx2ctl --help lays out what the parser defines: the usage line, the description, the
// commands with their arguments and own options, the options, and the closing notes.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>

// One command as --help shows it; the parser defines a command of that name.
struct CommandHelp {
    const char* name;
    const char* arguments;  // "PORT [PORT ...]"
    const char* description;
};

class HelpLayout : public CLI::Formatter {
public:
    HelpLayout(std::span<const CommandHelp> commands, std::string footer)
        : commands_(commands), footer_(std::move(footer)) {}

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;

private:
    std::span<const CommandHelp> commands_;
    std::string footer_;
};
