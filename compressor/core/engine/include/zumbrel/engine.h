#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zumbrel {

class PhraseDictionary;

// Applies the game's whole dictionary in a single scan of the text. The
// result is exactly that of replacing every occurrence of each entry's
// phrase by its code, one entry after the other in table order, for any
// bytes.
std::string Compress(std::string_view text);

// The same with a dictionary given at run time, with one difference: a
// phrase matches only at token boundaries, never starting or ending inside
// a bracketed group of the text (see PhraseDictionary). Throws
// DictionaryError for a dictionary that the table-order engine cannot take
// (PhraseDictionary::HasTableOrder()), before anything is done.
std::string Compress(std::string_view text, const PhraseDictionary& dictionary);

// Compress() into memory that the caller provides, which must hold
// CompressRoom(text.size()) bytes. Returns the length of the result.
std::size_t CompressTo(std::string_view text, char* out);

// Compress() in pieces of about `pieceLength` bytes, each cut right behind
// a byte that occurs in no phrase (so that each piece gives exactly its part
// of the whole text's result), for a caller that writes the result as it is made instead of holding
// it whole. `sink` gets each piece's result in the order of the text, in memory that is used again
// for the next piece. Stops and returns false at the first piece that `sink` refuses.
bool CompressInPieces(std::string_view text, std::size_t pieceLength,
                      const std::function<bool(std::string_view)>& sink);

// The room that CompressTo() needs for `size` bytes of text: the longest
// possible result and a few bytes that it writes past the result's end.
std::size_t CompressRoom(std::size_t size);

} // namespace zumbrel
