#pragma once

#include "zumbrel/dictionary.h"

#include <cstddef>
#include <string_view>

namespace zumbrel {

// The dictionary entry whose code the bracketed group at the start of `text`
// spells, in any spelling that the CCScript compiler reads as those two
// bytes ("[15 0A]", "[15 0a]", "[150a]", "[15  0A]", "[ 15\t0A ]"; see
// BracketedGroupAt), or nullptr. A group of more or fewer than two bytes is
// no dictionary code, even when it starts with one: its bytes may be a
// control code's arguments. `length`, when given, receives the length of
// the group's spelling.
const DictionaryEntry* DictionaryCodeAt(std::string_view text, std::size_t* length = nullptr);

} // namespace zumbrel
