#include "window/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QLatin1StringView>
#include <array>
#include <string>

namespace {

// The program's own options. The help is made from this table; the manual page
// (docs/man/fx2-control.1.in) says the same in more words, and a test holds the two together.
struct OwnOption {
    QStringList names;
    QString valueName;  // empty: the option takes no value
    QString description;
};

const std::array<OwnOption, 3>& OwnOptions() {
    static const std::array<OwnOption, 3> options{{
        {{QStringLiteral("board")},
         QStringLiteral("SELECTOR"),
         QStringLiteral("the board OpenUSB opens: its index, as fx2ctl list prints it, its "
                        "bus and port path, such as 1-1.4, or its serial number, such as "
                        "serial:RIG1")},
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         QStringLiteral("print this help and exit")},
        {{QStringLiteral("v"), QStringLiteral("version")},
         {},
         QStringLiteral("print the version and exit")},
    }};
    return options;
}

// Options that QGuiApplication, QApplication and the X11 platform take out of the command line
// themselves (see Qt's QGuiApplication and QApplication documentation); true: takes a value.
struct QtOption {
    QLatin1StringView name;
    bool takesValue;
};
constexpr std::array kQtOptions{
    QtOption{QLatin1StringView("platform"), true},
    QtOption{QLatin1StringView("platformpluginpath"), true},
    QtOption{QLatin1StringView("platformtheme"), true},
    QtOption{QLatin1StringView("plugin"), true},
    QtOption{QLatin1StringView("qmljsdebugger"), true},
    QtOption{QLatin1StringView("qwindowgeometry"), true},
    QtOption{QLatin1StringView("geometry"), true},
    QtOption{QLatin1StringView("qwindowicon"), true},
    QtOption{QLatin1StringView("icon"), true},
    QtOption{QLatin1StringView("qwindowtitle"), true},
    QtOption{QLatin1StringView("title"), true},
    QtOption{QLatin1StringView("session"), true},
    QtOption{QLatin1StringView("display"), true},
    QtOption{QLatin1StringView("name"), true},
    QtOption{QLatin1StringView("visual"), true},
    QtOption{QLatin1StringView("style"), true},
    QtOption{QLatin1StringView("stylesheet"), true},
    QtOption{QLatin1StringView("reverse"), false},
    QtOption{QLatin1StringView("widgetcount"), false},
    QtOption{QLatin1StringView("sync"), false},
    QtOption{QLatin1StringView("nograb"), false},
    QtOption{QLatin1StringView("dograb"), false},
};

QString OptionSpelling(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString HelpText() {
    QString text = QStringLiteral(
        "Usage: fx2-control [OPTIONS]\n"
        "\n"
        "Opens the control window of a USB input/output board built on an FX2-class USB\n"
        "microcontroller: open and close the board, write ports B and D, read port A.\n"
        "Why a command failed is written on standard error, one line starting with\n"
        "\"fx2-control:\".\n"
        "\n"
        "Options:\n");
    for (const OwnOption& option : OwnOptions()) {
        QStringList spellings;
        for (const QString& name : option.names) {
            spellings << OptionSpelling(name);
        }
        QString left = spellings.join(QStringLiteral(", "));
        if (!option.valueName.isEmpty()) {
            left += QLatin1Char(' ') + option.valueName;
        }
        text += QStringLiteral("  %1  %2\n").arg(left, -20).arg(option.description);
    }
    text += QStringLiteral(
        "\n"
        "Qt's own options, such as -platform NAME or -display DISPLAY, are taken as well.\n"
        "\n"
        "Environment:\n"
        "  FX2_CONTROL_BOARD     the board when --board is not given (default 0, the first)\n"
        "  FX2_CONTROL_USB_IDS   the boards' USB IDs, VID:PID[,VID:PID...] in hexadecimal\n"
        "                        (default 04b4:8613)\n");
    return text;
}

CommandLine Failure(const QString& reason) {
    return {CommandLine::Action::Fail,
            QStringLiteral("fx2-control: %1\nTry 'fx2-control --help'.\n").arg(reason),
            {}};
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform); so are ours when spelt that way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OwnOption& option : OwnOptions()) {
        parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
    }
    for (const QtOption& qtOption : kQtOptions) {
        QCommandLineOption option(QString(qtOption.name), QString(),
                                  qtOption.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(arguments)) {
        return Failure(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Failure(QStringLiteral("unexpected argument '%1'")
                           .arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(QStringLiteral("help"))) {
        return {CommandLine::Action::ShowHelp, HelpText(), {}};
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return {CommandLine::Action::ShowVersion,
                QStringLiteral("fx2-control " FX2_CONTROL_VERSION "\n"),
                {}};
    }
    CommandLine run;
    if (parser.isSet(QStringLiteral("board"))) {
        const std::string value = parser.value(QStringLiteral("board")).toStdString();
        const auto selector = ParseBoardSelector(value);
        if (!selector) {
            return Failure(
                QStringLiteral("bad --board '%1': expected %2")
                    .arg(QString::fromStdString(value), QString::fromUtf8(kBoardSelectorForm)));
        }
        run.board = BoardChoice{*selector, "--board " + value};
    }
    return run;
}
