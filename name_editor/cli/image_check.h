#pragma once

// The commands that write refuse a file that does not look like an
// EarthBound ROM image unless the user insists: a file that is merely long
// enough (a library, a disk image, another game) must not get names written
// into it by a slip of the keyboard.

#include "kestrow/name_table.h"

#include <string>

namespace kestrow::cli {

// Throws RomError naming `path` when the game's title is at neither place
// and `force` is not set.
void RefuseUnlessEarthBound(const std::string& path, const RomLayout& layout, bool force);

} // namespace kestrow::cli
