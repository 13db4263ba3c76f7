#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zumbrel {

// Replace-all of one phrase: the leftmost occurrence is replaced, the search
// goes on right behind the inserted code, until no occurrence is left.
std::string ReplaceAll(std::string_view text, std::string_view phrase, std::string_view code);

// Applies the 765 dictionary entries one after the other with ReplaceAll.
// Slow (765 passes); kept as the reference that the fast engine must match.
std::string CompressReference(std::string_view text);

// Applies the whole dictionary in a single scan of the text. The result is
// exactly that of CompressReference, for any bytes.
std::string Compress(std::string_view text);

// Compress() into memory that the caller provides, which must hold
// CompressRoom(text.size()) bytes. Returns the length of the result.
std::size_t CompressTo(std::string_view text, char* out);

// The room that CompressTo() needs for `size` bytes of text: the longest
// possible result and a few bytes that it writes past the result's end.
std::size_t CompressRoom(std::size_t size);

} // namespace zumbrel
