#pragma once

#include "options.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel::cli {

// The result of one input and its size in game bytes before and after (of
// the dialogue only, for CCScript).
struct Conversion {
    std::string result;
    std::size_t before = 0;
    std::size_t after = 0;
    // CCScript: "file:line label: reason" of each label left alone.
    std::vector<std::string> leftAlone;
};

// Compresses (in table order or, with --optimal, to the fewest game bytes)
// or expands one input, as plain script text or as CCScript. Throws
// zumbrel::CcsError for CCScript that cannot be read safely.
Conversion Convert(std::string_view text, bool ccs, const Options& options);

// One CCScript file of a project: how it is shown, and its text.
struct ProjectInput {
    std::string name;
    std::string_view text;
};

// A file of a project as converted, or why it is left as it is.
struct ProjectConversion {
    bool failed = false;
    std::size_t errorLine = 0;
    std::string error;
    Conversion conversion;
};

// Compresses the CCScript files of a project together: a label's text
// changes only when no file reads it raw.
std::vector<ProjectConversion> ConvertProject(const std::vector<ProjectInput>& inputs,
                                              const Options& options);

} // namespace zumbrel::cli
