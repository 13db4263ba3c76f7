/*
 * Chooses the character substitutions. An explicit file wins; otherwise
 * Fonts/character_substitutions.yml beside the names file is used when it is a regular file;
 * otherwise none.
 */
#include "substitutions_file.h"

#include "console.h"
#include "whole_file.h"

#include "kestrow/names_yaml.h"

#include <sys/stat.h>

namespace kestrow::cli {

namespace {

CharacterSubstitutions Load(const std::string& path) {
    try {
        return CharacterSubstitutions::Parse(ReadWholeFile(path));
    } catch (const NamesYamlError& e) {
        // Parse reports only the line, and this rethrow adds the file's name.
        throw NamesYamlError(InputName(path), e.line(), e.reason());
    }
}

} // namespace

CharacterSubstitutions LoadSubstitutions(const std::optional<std::string>& given,
                                         const std::string& namesFile) {
    if (given)
        return Load(*given);
    // Standard streams have no folder to look in.
    if (namesFile.empty() || namesFile == "-")
        return {};
    const std::size_t slash = namesFile.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : namesFile.substr(0, slash + 1);
    const std::string project = folder + "Fonts/character_substitutions.yml";
    struct stat st {};
    if (::stat(project.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    Console::Error("character substitutions from " + project);
    return Load(project);
}

} // namespace kestrow::cli
