#pragma once

#include <string>
#include <string_view>

namespace zumbrel {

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

} // namespace zumbrel
