#pragma once

// The slow, obvious compressions that the fast engine must match, for the
// tests and the benchmark.

#include <string>
#include <string_view>

namespace zumbrel {

class PhraseDictionary;

// Replace-all of one phrase: the leftmost occurrence is replaced, the search
// goes on right behind the inserted code, until no occurrence is left.
std::string ReplaceAll(std::string_view text, std::string_view phrase, std::string_view code);

// Applies the game's 765 dictionary entries one after the other with
// ReplaceAll (765 passes).
std::string CompressReference(std::string_view text);

// Applies a dictionary's entries one after the other, each replacing every
// occurrence that starts and ends on a token boundary of the text as it
// stands: not inside a bracketed group.
std::string CompressReference(std::string_view text, const PhraseDictionary& dictionary);

} // namespace zumbrel
