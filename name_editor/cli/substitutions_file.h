#pragma once

// Which character substitutions import-yaml and export-yaml use: the file
// given with --substitutions, else the project's own
// Fonts/character_substitutions.yml beside the names file, else none.

#include "kestrow/character_substitutions.h"

#include <optional>
#include <string>

namespace kestrow::cli {

// `given` is the value of --substitutions; `namesFile` the YAML file read or
// written ("-" or empty for the standard streams). Says on standard error
// which project file it took. Throws NamesYamlError naming the file, or
// RomError when it cannot be read.
CharacterSubstitutions LoadSubstitutions(const std::optional<std::string>& given,
                                         const std::string& namesFile);

} // namespace kestrow::cli
