/*
 * Refuses a write to a file whose layout lacks the game's title unless force is set; a titled file
 * passes silently.
 */
#include "image_check.h"

namespace kestrow::cli {

void RefuseUnlessEarthBound(const std::string& path, const RomLayout& layout, bool force) {
    if (layout.titled || force)
        return;
    throw RomError(path, "does not look like an EarthBound ROM image (no \"EARTH BOUND\" at "
                         "0xFFC0 or 0x101C0); nothing written (--force writes to it anyway)");
}

} // namespace kestrow::cli
