#include "cli/help_layout.h"

#include <sstream>
#include <vector>

namespace {

// Descriptions get what the column leaves: 88 - 31 = 57 characters for commands, 67 for options.
constexpr std::size_t kWidth = 88;
constexpr std::size_t kCommandColumn = 31;
constexpr std::size_t kOptionColumn = 21;

constexpr std::size_t kSynopsisIndent = 6;

// "  NAME   description", the description wrapped at kWidth and indented to column; a name too
// long for its column puts the description on the next line. The name may be several lines.
std::string Entry(const std::string& name, const std::string& description, std::size_t column) {
    std::string text = "  " + name;
    // Length of the name's last line, which the description has to clear. With no newline, rfind
    // gives npos and npos + 1 wraps to 0, so the whole text counts.
    const std::size_t lastLine = text.size() - (text.rfind('\n') + 1);
    std::string line;
    std::istringstream words(description);
    std::string word;
    std::vector<std::string> lines;
    for (std::string paragraph; std::getline(words, paragraph);) {
        // A line that fits keeps its own spacing ("INDEX  BUS-PORTPATH").
        if (column + paragraph.size() <= kWidth) {
            lines.push_back(paragraph);
            continue;
        }
        std::istringstream inParagraph(paragraph);
        line.clear();
        while (inParagraph >> word) {
            // The 1 is the space before the word. A word too long for any line still goes on a
            // line of its own, since an empty line is never pushed out first.
            if (!line.empty() && column + line.size() + 1 + word.size() > kWidth) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    // At least one space must stay between name and description: at column 21 a name of 20
    // characters, indent included, still fits, and one of 21 moves the description down.
    if (lastLine + 1 > column) {
        text += "\n" + std::string(column, ' ');
    } else {
        text += std::string(column - lastLine, ' ');
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : "\n" + std::string(column, ' ')) + lines[i];
    }
    return text + "\n";
}

// "--interval MS"; "-h, --help".
std::string Synopsis(const CLI::Option* option) {
    std::string names = option->get_name(false, true);
    // CLI11 joins the names as "-h,--help". The next search starts past the comma and the space
    // just inserted.
    for (std::size_t comma = names.find(','); comma != std::string::npos;
         comma = names.find(',', comma + 2)) {
        names.insert(comma + 1, " ");
    }
    // Flags have type size 0 and take no value, so no value word is shown for them.
    if (option->get_type_size() != 0 && !option->get_type_name().empty()) {
        names += " " + option->get_type_name();
    }
    return names;
}

// The parts of a command's synopsis joined into lines that fit kWidth, the lines after the first
// indented further; a part is never broken.
std::string CommandSynopsis(const std::vector<std::string>& parts) {
    std::string text;
    // Starts at 2 for the indent that Entry adds to the first line; later lines carry their own
    // indent in the text.
    std::size_t lineLength = 2;
    for (const std::string& part : parts) {
        if (!text.empty() && lineLength + 1 + part.size() > kWidth) {
            text += "\n" + std::string(kSynopsisIndent, ' ');
            lineLength = kSynopsisIndent;
        } else if (!text.empty()) {
            text += " ";
            ++lineLength;
        }
        text += part;
        lineLength += part.size();
    }
    return text;
}

}  // namespace

std::string HelpLayout::make_help(const CLI::App* app, std::string name,
                                  CLI::AppFormatMode /*mode*/) const {
    std::ostringstream out;
    out << "Usage: " << name << " [OPTIONS] COMMAND [ARGUMENTS]\n\n"
        << app->get_description() << "\n\nCommands:\n";
    for (const CommandHelp& command : commands_) {
        std::vector<std::string> parts = {command.name};
        if (*command.arguments != '\0') {
            parts.emplace_back(command.arguments);
        }
        const CLI::App* sub = app->get_subcommand(command.name);
        for (const CLI::Option* option : sub->get_options()) {
            // One that may also come before the word (--json) is told of under the options.
            if (option != sub->get_help_ptr() &&
                app->get_option_no_throw(option->get_name()) == nullptr) {
                parts.push_back("[" + Synopsis(option) + "]");
            }
        }
        out << Entry(CommandSynopsis(parts), command.description, kCommandColumn);
    }
    const auto options =
        app->get_options([](const CLI::Option* option) { return option->nonpositional(); });
    if (!options.empty()) {
        out << "\n" << options.front()->get_group() << ":\n";
    }
    for (const CLI::Option* option : options) {
        out << Entry(Synopsis(option), option->get_description(), kOptionColumn);
    }
    out << "\n" << footer_ << "\n";
    return out.str();
}
