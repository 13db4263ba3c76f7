#pragma once

// The names as one JSON object, for exporting and importing all 49 at once:
//   {"header": true|false, "names": [49 strings]}

#include "kestrow/name_table.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrow {

// A text as a JSON string literal, quotes included. Characters below 0x20,
// the quote and the backslash are escaped; a byte that is not valid UTF-8
// becomes U+FFFD.
std::string JsonString(std::string_view utf8);

// The object above on one line, without a line break at the end.
std::string NamesToJson(bool header, const Names& names);

// A text that is not exactly the object above. what() says where and why,
// e.g. "line 2, column 14: expected ',' or ']'".
class NamesJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the object above, strictly: an object with the member "names", an
// array of exactly 49 strings, and at most the member "header", true or
// false, which is ignored. Nothing else is accepted (no other members, no
// duplicates, no trailing text, no invalid UTF-8 or lone surrogates).
Names ParseNamesJson(std::string_view json);

} // namespace kestrow
