#include "main_window.h"
#include "messages.h"
#include "sound_player.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zumbrel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zumbrel/zumbrel.png")));
    // Ends when the last window closes (Exit ends it at once).
    QApplication::setQuitOnLastWindowClosed(true);

    // The services that the windows use, made here and handed to them.
    zumbrel::gui::BoxMessages messages;
    zumbrel::gui::SoundPlayer player;
    zumbrel::gui::MainWindow window(messages, player);
    window.show();
    return QApplication::exec();
}
