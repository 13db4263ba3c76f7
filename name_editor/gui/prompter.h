#pragma once

#include <QString>

class QWidget;

namespace kestrow::gui {

enum class MessageIcon { None, Warning, Critical };

// Everything Kestrow tells or asks the user goes through this interface, so
// that the widget tests can read every message and answer every question.
class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal box with an OK button.
    virtual void inform(QWidget* parent, const QString& title, const QString& text,
                        MessageIcon icon) = 0;
    // A modal box with the buttons Yes and No, Yes the default unless
    // `defaultNo`; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text,
                          MessageIcon icon, bool defaultNo = false) = 0;
};

// The real thing: QMessageBox.
class MessageBoxPrompter final : public Prompter {
public:
    void inform(QWidget* parent, const QString& title, const QString& text,
                MessageIcon icon) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                  bool defaultNo = false) override;
};

// The program's title, used as the title of its messages.
inline const QString kProgramTitle = QStringLiteral("Kestrow");

} // namespace kestrow::gui
