#pragma once

#include "form1.h"
#include "scripted_prompter.h"

#include <kestrow/ascii_control.h>

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace kestrow::gui::testing {

// The editor window with a scripted prompter, an end hook that only counts,
// and a picker that sets RomPath to `pick` (a null `pick` leaves it alone).
struct Editor {
    ScriptedPrompter prompter;
    Form1 form{prompter};
    int ends = 0;
    QString pick;

    Editor() {
        form.setEndHook([this] { ++ends; });
        form.setPicker([this](QWidget*) {
            if (!pick.isNull())
                kestrow::ASCIIControl::RomPath = pick.toStdString();
        });
    }
    template <typename T> T* child(const QString& name) { return form.findChild<T*>(name); }
    QLineEdit* box(int k) { return child<QLineEdit>(QStringLiteral("Text%1").arg(k)); }
    void showActive() {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace kestrow::gui::testing
