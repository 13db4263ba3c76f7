#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zumbrel {

// One dictionary entry: the bracketed two-byte code that the game's text
// engine expands into `phrase`, and whether the progress bar rises by one
// right after the entry has been applied.
struct DictionaryEntry {
    std::string_view code;
    std::string_view phrase;
    bool raise;
};

inline constexpr std::size_t kDictionarySize = 765;

// The fixed table, in the order in which the entries are applied (ascending
// code order).
std::span<const DictionaryEntry, kDictionarySize> CompressionDictionary();

} // namespace zumbrel
