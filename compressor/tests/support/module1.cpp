#include "module1.h"

#include "reference.h"

namespace zumbrel::Module1 {

void ReplacePhrase(TextField& target, TextField& scratch, const std::string& phrase,
                   const std::string& code) {
    // The phrase travels through the scratch field, so its change handler sees
    // every phrase of a run.
    scratch.SetText(phrase);
    scratch.SetSelStart(0);
    scratch.SetSelLength(1);
    const std::string first = scratch.SelText();
    const std::size_t length = scratch.Text().size();

    // A match is a position holding the scratch field's first character where
    // the next `length` characters equal the phrase. When the field holds the
    // phrase unchanged that is a plain search for the phrase; otherwise
    // nothing can match.
    if (first.empty() || length != phrase.size() || phrase.compare(0, first.size(), first) != 0) {
        return;
    }

    // The scan of the text is done on a copy and written back once, which
    // gives the same text as editing occurrence by occurrence: the search
    // goes on behind each inserted code, and no phrase of the dictionary
    // occurs inside a code.
    const std::string before = target.Text();
    std::string after = ReplaceAll(before, phrase, code);
    if (after != before) {
        target.SetText(after);
    }
}

} // namespace zumbrel::Module1
