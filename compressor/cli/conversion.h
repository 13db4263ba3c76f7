#pragma once

#include "options.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zumbrel::cli {

// The result of one input and its size in game bytes before and after (of
// the dialogue only, for CCScript).
struct Conversion {
    std::string result;
    std::size_t before = 0;
    std::size_t after = 0;
};

// Compresses (in table order or, with --optimal, to the fewest game bytes)
// or expands one input, as plain script text or as CCScript. Throws
// zumbrel::CcsError for CCScript that cannot be read safely.
Conversion Convert(std::string_view text, bool ccs, const Options& options);

} // namespace zumbrel::cli
