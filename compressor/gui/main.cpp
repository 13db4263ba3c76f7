#include "main_window.h"
#include "messages.h"
#include "sound_player.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <optional>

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

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer before the window system is reached, so
    // they work without a display too.
    if (const std::optional<int> status = handleCommandLine(argc, argv, false))
        return *status;

    QApplication app(argc, argv);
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
