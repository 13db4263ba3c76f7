/*
 * Shows the prompter's messages and questions as modal QMessageBox dialogs, with the program's
 * icon kinds mapped onto Qt's and the text shown as plain text.
 */
#include "prompter.h"

#include <QMessageBox>

namespace kestrow::gui {

namespace {

// MessageIcon::None, and any value the switch does not name, falls out of the switch to NoIcon.
QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxPrompter::inform(QWidget* parent, const QString& title, const QString& text,
                                MessageIcon icon) {
    QMessageBox box(ToQt(icon), title, text, QMessageBox::Ok, parent);
    // Plain text, so characters that look like markup, as in a file name, are shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(QWidget* parent, const QString& title, const QString& text,
                                  MessageIcon icon, bool defaultNo) {
    QMessageBox box(ToQt(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Any result other than Yes, such as No or Esc, gives false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace kestrow::gui
