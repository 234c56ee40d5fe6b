// fx2-control's command line. It is read before the application object exists, so --help,
// --version and a mistyped option need no display.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "driver/board_choice.h"

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    // What to print: the help or the version on standard output, the reason on standard error.
    QString text;
    // --board: the board behind the name the window opens; nothing leaves it to the driver
    // (FX2_CONTROL_BOARD, else the first board).
    std::optional<BoardChoice> board;
};

// arguments: the whole command line, the program's name first. Qt's own options (-platform,
// -display, -style and the rest) are let through for the application object to take.
CommandLine ParseCommandLine(const QStringList& arguments);
