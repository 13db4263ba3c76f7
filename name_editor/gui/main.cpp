#include "form1.h"
#include "prompter.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/kestrow.png")));
    kestrow::gui::MessageBoxPrompter prompter;
    kestrow::gui::Form1 window(prompter);
    window.show();
    return app.exec();
}
