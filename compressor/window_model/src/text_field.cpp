/*
 * Keeps the in-memory field's text and selection: a selection that runs out of range is clamped to
 * the text, and every change to the text runs the optional handler.
 */
#include "zumbrel/text_field.h"

#include <algorithm>

namespace zumbrel {

void StringField::SetText(std::string_view text) {
    text_.assign(text);
    if (onChange) {
        onChange();
    }
}

std::string StringField::SelText() const {
    const std::size_t start = std::min(selStart_, text_.size());
    return text_.substr(start, std::min(selLength_, text_.size() - start));
}

void StringField::SetSelText(std::string_view text) {
    const std::size_t start = std::min(selStart_, text_.size());
    const std::size_t length = std::min(selLength_, text_.size() - start);
    text_.replace(start, length, text);
    // The selection now spans the inserted text, while selStart_ itself is left unclamped.
    selLength_ = text.size();
    if (onChange) {
        onChange();
    }
}

} // namespace zumbrel
