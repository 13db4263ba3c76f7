#pragma once

#include <string_view>

namespace kestrow::cli {

// Warns about what the editor's rules did to a name that could not be
// written as given: characters past the sixth cut, characters without a code
// written as 0x00. Warnings never change the exit status.
void WarnAboutName(int field, std::string_view name);

} // namespace kestrow::cli
