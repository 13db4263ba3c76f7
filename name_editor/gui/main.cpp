#include "editor_window.h"
#include "program_end.h"
#include "prompter.h"
#include "rom_picker.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct CommandLine {
    std::optional<int> exitStatus;  // set when the program is to end here
    std::optional<std::string> rom; // the image to open, as the bytes given
};

// The arguments that are not options, as the bytes given (a file name need
// not be valid text): those that do not start with "-", "-" itself, and all
// after "--".
std::vector<std::string> operands(int argc, char** argv) {
    std::vector<std::string> found;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], "--") == 0)
            optionsEnded = true;
        else if (optionsEnded || argv[i][0] != '-' || argv[i][1] == '\0')
            found.emplace_back(argv[i]);
    }
    return found;
}

// Reads the command line: --help and --version print and end the program;
// with `refuseOthers`, so does an unknown option or more than one file,
// with exit status 2.
CommandLine readCommandLine(int argc, char** argv, bool refuseOthers) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // "-style" is one option, as Qt's own options are, not -s -t -y -l -e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Edits the names that EarthBound's naming screens offer for Don't Care.\n"
                       "With FILE, the window opens with that ROM image loaded."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The ROM image to load, as File > Load ROM does."),
                                 QStringLiteral("[FILE]"));
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object yet, Qt does not know the program's
        // name for the usage line.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kestrow"));
        std::fputs(qPrintable(text), stdout);
        return {0, {}};
    }
    if (parser.isSet(version)) {
        std::printf("kestrow %s\n", KESTROW_VERSION);
        return {0, {}};
    }
    if (!refuseOthers)
        return {};
    const std::vector<std::string> files = operands(argc, argv);
    if (!parsed || files.size() > 1) {
        const QString error =
            parsed ? QStringLiteral("Only one FILE can be opened, not %1.").arg(files.size())
                   : parser.errorText();
        std::fprintf(stderr, "kestrow: %s\nTry 'kestrow --help'.\n", qPrintable(error));
        return {2, {}};
    }
    if (files.empty())
        return {};
    return {std::nullopt, files.front()};
}

// The Qt platform that QApplication is going to load: "-platform NAME" on the
// command line, else QT_QPA_PLATFORM, else "" for Qt's default (X11 here).
// Only the plugin's name counts, not its options after ':' nor a fallback
// after ';'.
std::string platformName(int argc, char** argv) {
    std::string name;
    if (const char* given = std::getenv("QT_QPA_PLATFORM"))
        name = given;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            name = argv[i + 1];
    return name.substr(0, name.find_first_of(":;"));
}

bool environmentSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Without a display Qt's X11 platform ends the process with abort() and a
// hint to reinstall the program. Says what is missing instead and returns
// the exit status, when the window system is X11 (or Qt's default) and
// neither an X11 nor a Wayland display is named.
std::optional<int> refuseWithoutDisplay(const std::string& platform) {
    if (!platform.empty() && platform != "xcb")
        return std::nullopt;
    if (environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY"))
        return std::nullopt;
    std::fputs("kestrow: cannot open the display (DISPLAY is not set); Kestrow needs a desktop, "
               "and kestrow-cli works without one\n",
               stderr);
    return 2;
}

std::string startupPlatform;
QtMessageHandler qtMessages = nullptr;

// Installed while QApplication starts the window system: Qt's messages go
// on as before, but its fatal one (a display named but not reachable, a
// platform that does not load) ends the program with a short message and
// exit status 2 instead of abort().
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        qtMessages(type, context, text);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    if ((startupPlatform.empty() || startupPlatform == "xcb") && display != nullptr && *display)
        std::fprintf(stderr, "kestrow: cannot open the display '%s'\n", display);
    else
        std::fprintf(stderr, "kestrow: cannot start the window system (Qt platform '%s')\n",
                     startupPlatform.empty() ? "default" : startupPlatform.c_str());
    std::_Exit(2);
}

} // namespace

// Builds the services the windows use and hands them in.
int main(int argc, char** argv) {
    // --help and --version answer before the window system is reached, so
    // they work without a display too.
    if (const CommandLine early = readCommandLine(argc, argv, false); early.exitStatus)
        return *early.exitStatus;

    startupPlatform = platformName(argc, argv);
    if (const std::optional<int> status = refuseWithoutDisplay(startupPlatform))
        return *status;
    qtMessages = qInstallMessageHandler(startupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessages);
    app.setWindowIcon(QIcon(QStringLiteral(":/kestrow.png")));
    // Qt has taken its own options (-style and the like) out of argv by now;
    // what is left has to be ours.
    const CommandLine line = readCommandLine(argc, argv, true);
    if (line.exitStatus)
        return *line.exitStatus;

    kestrow::gui::MessageBoxPrompter prompter;
    kestrow::gui::DialogRomPicker picker(prompter);
    kestrow::gui::ApplicationExit exit;
    kestrow::gui::EditorWindow window(prompter, picker, exit);
    window.show();
    // A file named on the command line is loaded as if it had been chosen in
    // the picker, messages and keywords included; from the event loop, so
    // that a keyword which ends the program can end it.
    if (line.rom)
        QTimer::singleShot(0, &window, [&window, rom = *line.rom] { window.loadRom(rom); });
    return app.exec();
}
