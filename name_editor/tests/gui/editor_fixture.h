#pragma once

#include "form1.h"
#include "program_end.h"
#include "rom_picker.h"
#include "scripted_prompter.h"

#include <kestrow/ascii_control.h>

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace kestrow::gui::testing {

// A picker that "chooses" `path` at once: sets RomPath to it, or leaves
// RomPath alone while `path` is null.
class FixedPicker final : public RomPicker {
public:
    explicit FixedPicker(const QString& path) : path_(path) {}
    void pick(QWidget*) override {
        if (!path_.isNull())
            kestrow::ASCIIControl::RomPath = path_.toStdString();
    }

private:
    const QString& path_;
};

// An end of the program that only counts.
class CountingEnd final : public ProgramEnd {
public:
    explicit CountingEnd(int& count) : count_(count) {}
    void endNow() override { ++count_; }

private:
    int& count_;
};

// The editor window with a scripted prompter, an end that only counts, and a
// picker that sets RomPath to `pick` (a null `pick` leaves it alone).
struct Editor {
    ScriptedPrompter prompter;
    int ends = 0;
    QString pick;
    FixedPicker picker{pick};
    CountingEnd end{ends};
    Form1 form{prompter, picker, end};

    template <typename T> T* child(const QString& name) { return form.findChild<T*>(name); }
    QLineEdit* box(int k) { return child<QLineEdit>(QStringLiteral("Text%1").arg(k)); }
    void showActive() {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace kestrow::gui::testing
