#pragma once

#include <QString>

class QWidget;

namespace zumbrel::gui {

// Everything the windows tell the user goes through here, so that tests can
// answer the modal boxes without a human.
class Messages {
public:
    virtual ~Messages() = default;
    // Shows `text` with the program's title and an OK button, and returns
    // once the user has dismissed it.
    virtual void inform(QWidget* parent, const QString& text) = 0;
};

// The real thing: an application-modal message box without an icon.
class BoxMessages final : public Messages {
public:
    void inform(QWidget* parent, const QString& text) override;
};

} // namespace zumbrel::gui
