/*
 * Shows a text in an application-modal box with no icon, titled with the program's name, and
 * returns when OK is pressed.
 */
#include "messages.h"

#include <QMessageBox>

namespace zumbrel::gui {

void BoxMessages::inform(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zumbrel"), text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace zumbrel::gui
