#include "adapters.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace zumbrel::gui {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The box's text with a line break between blocks. The raw text is read
// because the plain-text view turns no-break spaces into spaces and line
// separators into line breaks, which a compression would then write back.
QString boxText(const QPlainTextEdit& edit) {
    QString text = edit.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// The part of `text` that a selection covers; it stops at the end.
QString selected(const QString& text, std::size_t start, std::size_t length) {
    const auto size = static_cast<std::size_t>(text.size());
    const std::size_t from = std::min(start, size);
    const std::size_t count = std::min(length, size - from);
    return text.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(count));
}

} // namespace

std::string PlainTextField::Text() const {
    return toUtf8(boxText(edit_));
}

void PlainTextField::SetText(std::string_view text) {
    QTextCursor cursor(edit_.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(fromUtf8(text));
    cursor.endEditBlock();
}

std::string PlainTextField::SelText() const {
    return toUtf8(selected(boxText(edit_), selStart_, selLength_));
}

void PlainTextField::SetSelText(std::string_view text) {
    const int end = edit_.document()->characterCount() - 1; // without the closing separator
    const int from =
        static_cast<int>(std::min<std::size_t>(selStart_, static_cast<std::size_t>(end)));
    const int to = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(from) + selLength_, static_cast<std::size_t>(end)));
    QTextCursor cursor(edit_.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(fromUtf8(text));
}

std::string LineField::Text() const {
    return toUtf8(edit_.text());
}

void LineField::SetText(std::string_view text) {
    {
        // The box's own signal would stay silent when the text is unchanged;
        // the handler is called below for every write instead.
        const QSignalBlocker quiet(&edit_);
        edit_.setText(fromUtf8(text));
    }
    if (onChange_) {
        onChange_();
    }
}

std::string LineField::SelText() const {
    return toUtf8(selected(edit_.text(), selStart_, selLength_));
}

void LineField::SetSelText(std::string_view text) {
    const QString old = edit_.text();
    const auto size = static_cast<std::size_t>(old.size());
    const std::size_t from = std::min(selStart_, size);
    const std::size_t count = std::min(selLength_, size - from);
    QString now = old;
    now.replace(static_cast<qsizetype>(from), static_cast<qsizetype>(count), fromUtf8(text));
    SetText(toUtf8(now));
}

void BarField::SetValue(float value) {
    value_ = value;
    bar_.setValue(static_cast<int>(std::lround(std::clamp(value, 0.0f, 100.0f))));
    if (onSet_) {
        onSet_(value);
    }
}

} // namespace zumbrel::gui
