// Expand() with a dictionary given at run time.

#include "zumbrel/bracketed_group.h"
#include "zumbrel/hex_digit.h"

#include "zumbrel/expand.h"
#include "zumbrel/phrase_dictionary.h"

#include <cstdint>

namespace zumbrel {

namespace {

// The entry whose code the bracketed group at the start of `text` spells,
// with the group's length, or nullptr: a group of exactly two bytes.
const PhraseEntry* EntryAt(std::string_view text, const PhraseDictionary& dictionary,
                           std::size_t& length) {
    std::size_t bytes = 0;
    length = BracketedGroupAt(text, &bytes);
    if (length == 0 || bytes != 2) {
        return nullptr;
    }
    unsigned code = 0;
    for (std::size_t i = 1; i + 1 < length; ++i) {
        if (const int digit = HexValue(text[i]); digit >= 0) {
            code = code << 4 | static_cast<unsigned>(digit);
        }
    }
    return dictionary.Find(static_cast<std::uint16_t>(code));
}

} // namespace

std::string Expand(std::string_view text, const PhraseDictionary& dictionary) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t p = 0;
    for (std::size_t open = text.find('['); open != std::string_view::npos;
         open = text.find('[', p)) {
        out.append(text.substr(p, open - p));
        std::size_t length = 0;
        if (const PhraseEntry* entry = EntryAt(text.substr(open), dictionary, length)) {
            out.append(entry->phrase);
            p = open + length;
        } else {
            out.push_back('[');
            p = open + 1;
        }
    }
    out.append(text.substr(p));
    return out;
}

} // namespace zumbrel
