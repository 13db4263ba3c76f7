#include "form1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zumbrel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zumbrel/zumbrel.png")));
    // Ends when the last window closes (Exit ends it at once).
    QApplication::setQuitOnLastWindowClosed(true);

    zumbrel::gui::Form1 window;
    window.show();
    return QApplication::exec();
}
