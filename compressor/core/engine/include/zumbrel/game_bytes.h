#pragma once

#include <cstddef>
#include <string_view>

namespace zumbrel {

// The size of a script in the game's bytes: a bracketed group counts one byte
// per pair of hexadecimal digits, a line break counts none, and any other
// character counts one.
std::size_t GameByteCount(std::string_view text);

} // namespace zumbrel
