#pragma once

#include <string>
#include <string_view>

namespace zumbrel {

// The reverse of compression, for reading: every dictionary code becomes its
// phrase again; any other bracketed code stays as it is.
std::string Expand(std::string_view text);

} // namespace zumbrel
