/*
 * Copies the text through, replacing each code that DictionaryCodeAt() recognizes at a "[" with
 * its entry's phrase.
 */
#include "zumbrel/expand.h"

#include "zumbrel/dictionary_code.h"

#include <algorithm>

namespace zumbrel {

std::string Expand(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t open = text.find('[', p);
        if (open == std::string_view::npos) {
            break;
        }
        out.append(text.substr(p, open - p));
        std::size_t length = 0;
        if (const DictionaryEntry* entry = DictionaryCodeAt(text.substr(open), &length)) {
            out.append(entry->phrase);
            p = open + length;
        } else {
            // Not a code: the "[" stays as a character and the scan resumes right after it, so in
            // "[[15 00]" the second "[" is still tried.
            out.push_back('[');
            p = open + 1;
        }
    }
    out.append(text.substr(std::min(p, text.size())));
    return out;
}

} // namespace zumbrel
