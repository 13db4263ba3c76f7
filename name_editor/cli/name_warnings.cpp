/*
 * Prints, through Console::Warning, each warning NameWarnings gives for this field's name.
 */
#include "name_warnings.h"

#include "console.h"

#include "kestrow/name_warnings.h"

namespace kestrow::cli {

void WarnAboutName(int field, std::string_view name) {
    for (const std::string& warning : NameWarnings(field, name))
        Console::Warning(warning);
}

} // namespace kestrow::cli
