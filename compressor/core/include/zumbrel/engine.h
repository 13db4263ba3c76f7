#pragma once

#include <cstddef>
#include <functional>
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

// Compress() in pieces of about `pieceLength` bytes, cut with SafeCut(), for
// a caller that writes the result as it is made instead of holding it whole.
// `sink` gets each piece's result in the order of the text, in memory that
// is used again for the next piece. Stops and returns false at the first
// piece that `sink` refuses.
bool CompressInPieces(std::string_view text, std::size_t pieceLength,
                      const std::function<bool(std::string_view)>& sink);

// A place where the text may be cut so that its two sides, compressed
// apart, give exactly the result of the whole: right behind a byte that
// occurs in no phrase. The nearest such place after `from` and at or before
// `near`, else the nearest after `near`, else the text's end.
std::size_t SafeCut(std::string_view text, std::size_t from, std::size_t near);

// The room that CompressTo() needs for `size` bytes of text: the longest
// possible result and a few bytes that it writes past the result's end.
std::size_t CompressRoom(std::size_t size);

} // namespace zumbrel
