#pragma once

#include <string>
#include <string_view>

namespace zumbrel {

class PhraseDictionary;

// The reverse of compression, for reading: every dictionary code becomes its
// phrase again; any other bracketed code stays as it is.
std::string Expand(std::string_view text);

// The same with a dictionary given at run time: its codes become its
// phrases.
std::string Expand(std::string_view text, const PhraseDictionary& dictionary);

} // namespace zumbrel
