#include "main_window.h"
#include "messages.h"
#include "sound_player.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Reads the command line: --help and --version print and end the program;
// with `refuseOthers`, so does anything else, with exit status 2. Returns
// the exit status when the program is to end here.
std::optional<int> handleCommandLine(int argc, char** argv, bool refuseOthers) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // "-style" is one option, as Qt's own options are, not -s -t -y -l -e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Shortens EarthBound script text with the game's phrase dictionary.\n"
                       "Paste the script into the window and press Compress."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object yet, Qt does not know the program's
        // name for the usage line.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("zumbrel"));
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zumbrel %s\n", ZUMBREL_VERSION);
        return 0;
    }
    if (refuseOthers && (!parsed || !parser.positionalArguments().isEmpty())) {
        const QString error = parsed ? QStringLiteral("Unexpected argument '%1'.")
                                           .arg(parser.positionalArguments().first())
                                     : parser.errorText();
        std::fprintf(stderr, "zumbrel: %s\nTry 'zumbrel --help'.\n", qPrintable(error));
        return 2;
    }
    return std::nullopt;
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
    std::fputs("zumbrel: cannot open the display (DISPLAY is not set); Zumbrel needs a desktop, "
               "and zumbrel-cli works without one\n",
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
        std::fprintf(stderr, "zumbrel: cannot open the display '%s'\n", display);
    else
        std::fprintf(stderr, "zumbrel: cannot start the window system (Qt platform '%s')\n",
                     startupPlatform.empty() ? "default" : startupPlatform.c_str());
    std::_Exit(2);
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer before the window system is reached, so
    // they work without a display too.
    if (const std::optional<int> status = handleCommandLine(argc, argv, false))
        return *status;

    startupPlatform = platformName(argc, argv);
    if (const std::optional<int> status = refuseWithoutDisplay(startupPlatform))
        return *status;
    qtMessages = qInstallMessageHandler(startupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessages);
    QApplication::setApplicationName(QStringLiteral("Zumbrel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zumbrel/zumbrel.png")));
    // Qt has taken its own options (-style and the like) out of argv by now;
    // what is left has to be ours.
    if (const std::optional<int> status = handleCommandLine(argc, argv, true))
        return *status;
    // Ends when the last window closes (Exit ends it at once).
    QApplication::setQuitOnLastWindowClosed(true);

    // The services that the windows use, made here and handed to them.
    zumbrel::gui::BoxMessages messages;
    zumbrel::gui::SoundPlayer player;
    zumbrel::gui::MainWindow window(messages, player);
    window.show();
    return QApplication::exec();
}
