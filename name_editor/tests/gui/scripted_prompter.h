#pragma once

#include "prompter.h"

#include <QList>
#include <QString>

#include <functional>

namespace kestrow::gui::testing {

// One message box or question as the window asked it.
struct Box {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    bool question = false;  // Yes/No rather than OK
    bool defaultNo = false; // a question whose default button is No
};

// Records every box and answers questions from a queue. A question with no
// answer queued is recorded, flagged and answered No.
class ScriptedPrompter final : public Prompter {
public:
    QList<Box> boxes;
    QList<bool> answers;
    bool unansweredQuestion = false;
    // Runs while the box is "open", inside the action that showed it.
    std::function<void(const Box&)> onShow;

    void inform(QWidget*, const QString& title, const QString& text, MessageIcon icon) override {
        record({title, text, icon, false});
    }
    bool askYesNo(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                  bool defaultNo = false) override {
        record({title, text, icon, true, defaultNo});
        if (answers.isEmpty()) {
            unansweredQuestion = true;
            return false;
        }
        return answers.takeFirst();
    }

private:
    void record(const Box& box) {
        boxes.append(box);
        if (onShow)
            onShow(box);
    }
};

} // namespace kestrow::gui::testing
