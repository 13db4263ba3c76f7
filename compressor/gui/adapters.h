#pragma once

#include "zumbrel/run.h"
#include "zumbrel/text_field.h"

#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace zumbrel::gui {

// The multi-line text box as a text field. Positions count UTF-16 units of
// the box's plain text, where a line break is one character.
class PlainTextField final : public zumbrel::TextField {
public:
    explicit PlainTextField(QPlainTextEdit& edit) : edit_(edit) {}

    std::string Text() const override;
    // Replaces the whole text as one edit, so that undo brings the old text
    // back in one step.
    void SetText(std::string_view text) override;
    void SetSelStart(std::size_t start) override { selStart_ = start; }
    void SetSelLength(std::size_t length) override { selLength_ = length; }
    std::string SelText() const override;
    void SetSelText(std::string_view text) override;

private:
    QPlainTextEdit& edit_;
    std::size_t selStart_ = 0;
    std::size_t selLength_ = 0;
};

// The single-line box as a text field. Every write calls `onChange`, also
// when the new text equals the old one; the user's typing reaches the same
// handler through the box's own change signal.
class LineField final : public zumbrel::TextField {
public:
    LineField(QLineEdit& edit, std::function<void()> onChange)
        : edit_(edit), onChange_(std::move(onChange)) {}

    std::string Text() const override;
    void SetText(std::string_view text) override;
    void SetSelStart(std::size_t start) override { selStart_ = start; }
    void SetSelLength(std::size_t length) override { selLength_ = length; }
    std::string SelText() const override;
    void SetSelText(std::string_view text) override;

private:
    QLineEdit& edit_;
    std::function<void()> onChange_;
    std::size_t selStart_ = 0;
    std::size_t selLength_ = 0;
};

// The progress bar: keeps the exact single-precision value for reading back
// and shows it rounded on the bar. `onSet` sees every value written.
class BarField final : public zumbrel::ProgressBar {
public:
    BarField(QProgressBar& bar, std::function<void(float)> onSet)
        : bar_(bar), onSet_(std::move(onSet)) {}

    float Value() const override { return value_; }
    void SetValue(float value) override;

private:
    QProgressBar& bar_;
    std::function<void(float)> onSet_;
    float value_ = 0.0f;
};

} // namespace zumbrel::gui
