#pragma once

#include "editor_window.h"
#include "program_end.h"
#include "rom_picker.h"
#include "scripted_prompter.h"

#include <optional>
#include <string>

#include <QAction>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace kestrow::gui::testing {

// A picker that "chooses" `path` at once, or returns no choice while `path`
// is null.
class FixedPicker final : public RomPicker {
public:
    explicit FixedPicker(const QString& path) : path_(path) {}
    std::optional<std::string> pick(QWidget*) override {
        if (path_.isNull())
            return std::nullopt;
        return path_.toStdString();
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
// picker that chooses `pick` (a null `pick` chooses nothing).
struct Editor {
    ScriptedPrompter prompter;
    int ends = 0;
    QString pick;
    FixedPicker picker{pick};
    CountingEnd end{ends};
    EditorWindow form{prompter, picker, end};

    template <typename T> T* child(const QString& name) { return form.findChild<T*>(name); }
    QLineEdit* box(int k) { return child<QLineEdit>(QStringLiteral("Text%1").arg(k)); }
    // Makes `path` the window's ROM the only way there is, through Load ROM
    // and the picker, and forgets the messages that the load gave.
    void chooseRom(const QString& path) {
        pick = path;
        child<QAction>(QStringLiteral("Romy"))->trigger();
        pick = QString();
        prompter.boxes.clear();
    }
    void showActive() {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace kestrow::gui::testing
