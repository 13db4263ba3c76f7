#include "editor_window.h"
#include "program_end.h"
#include "prompter.h"
#include "rom_picker.h"

#include <QApplication>
#include <QIcon>

// Builds the services the windows use and hands them in.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/kestrow.png")));
    kestrow::gui::MessageBoxPrompter prompter;
    kestrow::gui::DialogRomPicker picker(prompter);
    kestrow::gui::ApplicationExit exit;
    kestrow::gui::EditorWindow window(prompter, picker, exit);
    window.show();
    return app.exec();
}
