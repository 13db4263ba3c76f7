#pragma once

#include <string>
#include <string_view>

namespace zumbrel {

class PhraseDictionary;

// Replaces dictionary phrases by their codes so that the result takes the
// fewest game bytes: a shortest path over the text in which a character
// costs one byte, a dictionary code two, and a bracketed code typed in the
// text its hexadecimal pairs. All 765 entries take part, in any order.
//
// Typed bracketed codes, line breaks and every byte that occurs in no phrase
// are kept as they are, so expanding the result gives the text back when the
// text held no dictionary code of its own, and the result never takes more
// game bytes than Compress() gives.
std::string CompressOptimal(std::string_view text);

// The same with a dictionary given at run time. The text is read as tokens:
// a character costs one game byte (a line break none), a bracketed group its
// pairs, a code two. A phrase matches only at token boundaries, never
// starting or ending inside a bracketed group of the text, and may hold
// whole groups of its own.
std::string CompressOptimal(std::string_view text, const PhraseDictionary& dictionary);

} // namespace zumbrel
