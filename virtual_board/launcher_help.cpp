#include "virtual_board/launcher_help.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace {

constexpr const char* kSynopsis = "Usage: fx2-virtual-board [OPTIONS] [--] [COMMAND [ARGS...]]";

constexpr const char* kDescription =
    R"(Runs COMMAND (by default the fx2-control installed beside this launcher) with an emulated board
attached at the USB device-file level, so the program's own USB code talks to it unchanged. Each
request the board receives is printed on standard output, one line each, with the ports' states
after it. Exits with COMMAND's exit status (128 + N if a signal N ended it). SIGINT, SIGTERM,
SIGHUP and SIGQUIT are passed on to COMMAND; one that has not ended 3 s later is killed.)";

constexpr const char* kAfterTheOptions =
    R"(While COMMAND runs, type into this terminal, one command a line:
  a HEX                 set port A's input pins, e.g. "a 5A"
  unplug                unplug the board
  plug                  plug it in again, freshly powered (the program must open it anew)
  help                  list these commands
With several boards, put the board's number first ("2 unplug", "2 a 5A"); else board 1.

Examples:
  fx2-virtual-board --port-a 5A --fault 3:no-answer
  fx2-virtual-board --blank -- sh -c \
    'fxload -t fx2lp -I fx2-control-firmware.ihx -D /dev/bus/usb/001/002 && fx2-control'
)";

// The column where each option's description starts.
constexpr std::size_t kDescriptionColumn = 24;

class LauncherHelpLayout : public CLI::Formatter {
public:
    LauncherHelpLayout() { column_width(kDescriptionColumn); }

    std::string make_help(const CLI::App* app, std::string,
                          CLI::AppFormatMode mode) const override {
        return std::string(kSynopsis) + "\n\n" + app->get_description() + "\n" +
               make_groups(app, mode) + "\n" + app->get_footer();
    }
    // "-h, --help" where CLI11 writes "-h,--help".
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string names = CLI::Formatter::make_option_name(option, positional);
        for (auto comma = names.find(','); comma != std::string::npos;
             comma = names.find(',', comma + 2)) {
            names.insert(comma + 1, " ");
        }
        return names;
    }
    // Just the name of the value the option takes, if any.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 ? std::string() : " " + option->get_type_name();
    }
};

}  // namespace

void DescribeLauncher(CLI::App& app) {
    app.description(kDescription);
    app.footer(kAfterTheOptions);
    app.formatter(std::make_shared<LauncherHelpLayout>());
}
