#pragma once

// A generated CoilSnake script folder shaped like a real one, for the
// benchmark and the project reader's tests: about 200 files in subfolders,
// each reached through `import` from main.ccs; a command library used
// throughout the dialogue (wrapping goto, call, menus and conditional jumps,
// and some that hand a label on raw); the compiler's standard library;
// flags and defines in a module of their own; and in main.ccs a
// `ROM[..] = goto(..)` line per label, the new-game script, sprite links
// and the flyover, coffee and tea texts read raw.
//
// The same seed gives the same files on every platform.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace zumbrel::testing {

enum class CommandUses {
    // As a project writes them: `yes_no(a, b)`, `next`, `sprite_link(3, x)`.
    Called,
    // Every use of a command (the project's own and the standard library's)
    // written out as its body with the arguments in place, down to strings
    // of codes and ROM writes: the same compile result.
    WrittenOut,
};

// Relative path ("main.ccs", "towns/onett/onett_03.ccs") to contents.
using ProjectFiles = std::map<std::string, std::string>;

// About `approxBytes` of CCScript in about 200 files (fewer for a small
// size: each file holds at least a few labels).
ProjectFiles GenerateRealisticProject(std::uint64_t seed, std::size_t approxBytes,
                                      CommandUses uses = CommandUses::Called);

} // namespace zumbrel::testing
