#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zumbrel {

// A text field with a selection, as the substitution routine sees it.
// Positions and lengths are in the field's own units; the in-memory field
// below counts bytes of UTF-8.
class TextField {
public:
    virtual ~TextField() = default;

    virtual std::string Text() const = 0;
    // Replaces the whole text. Every write raises the field's change
    // notification, also when the new text equals the old one.
    virtual void SetText(std::string_view text) = 0;
    virtual void SetSelStart(std::size_t start) = 0;
    // A selection that would run past the end of the text stops at the end.
    virtual void SetSelLength(std::size_t length) = 0;
    virtual std::string SelText() const = 0;
    virtual void SetSelText(std::string_view text) = 0;
};

// A text field held in a string, with an optional change handler. Used by
// the tests.
class StringField : public TextField {
public:
    StringField() = default;
    explicit StringField(std::string text) : text_(std::move(text)) {}

    std::function<void()> onChange;

    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override;
    void SetSelStart(std::size_t start) override { selStart_ = start; }
    void SetSelLength(std::size_t length) override { selLength_ = length; }
    std::string SelText() const override;
    void SetSelText(std::string_view text) override;

private:
    std::string text_;
    std::size_t selStart_ = 0;
    std::size_t selLength_ = 0;
};

} // namespace zumbrel
