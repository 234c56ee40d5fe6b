// What --help says around the option list, which CLI11 makes from the options' own definitions
// (launcher_options.cpp).
#pragma once

namespace CLI {
class App;
}

// Gives the launcher's command line its synopsis, its description and the sections after the
// options, and lays each option out as the manual page names it: "-h, --help", then the name of
// its value, then what it does.
void DescribeLauncher(CLI::App& app);
