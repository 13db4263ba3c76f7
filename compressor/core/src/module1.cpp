#include "zumbrel/module1.h"

#include "zumbrel/engine.h"

namespace zumbrel::Module1 {

void ReplacePhrase(TextField& target, TextField& scratch, const std::string& phrase,
                   const std::string& code) {
    // The phrase travels through the scratch field, so its change handler sees
    // every phrase of a run.
    scratch.SetText(phrase);
    scratch.SetSelStart(0);
    scratch.SetSelLength(1);
    const std::string first = scratch.SelText();
    const std::string phraseText = scratch.Text();
    if (first.empty()) {
        return;
    }

    // The scan of the text is done on a copy and written back once, which
    // gives the same text as editing occurrence by occurrence.
    const std::string before = target.Text();
    std::string after = ReplaceAll(before, phraseText, code);
    if (after != before) {
        target.SetText(after);
    }
}

} // namespace zumbrel::Module1
