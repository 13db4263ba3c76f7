#pragma once

// Compression of one CCScript file by itself, the reading that the project
// reader's results are compared with where every label is reached by the
// interpreter.

#include "one_file_reading.h"

#include <functional>
#include <string>
#include <string_view>

namespace zumbrel {

// Compresses the text runs of every dialogue string of the file with
// `compress` (Compress or CompressOptimal), so that no phrase is matched
// across or inside a code, an expression or a pause, nor across two strings.
// Throws CcsError.
std::string CompressCcs(std::string_view source,
                        const std::function<std::string(std::string_view)>& compress);

} // namespace zumbrel
