/*
 * Implements import-yaml. The substitutions are loaded first, and then the whole YAML file is
 * parsed into fields. The ROM is updated through a callback that checks the title and the
 * hero-name rule before returning those fields unchanged, and warnings follow after the update.
 */
#include "import_yaml_command.h"

#include "hero_names.h"
#include "image_check.h"
#include "substitutions_file.h"
#include "whole_file.h"

#include "kestrow/name_table.h"
#include "kestrow/names_yaml.h"

namespace kestrow::cli {

ImportYamlCommand::ImportYamlCommand()
    : Command("import-yaml", "ROM FILE",
              "Writes the fields from FILE, a CoilSnake dont_care_names.yml, after\n"
              "checking all of it; only fields whose bytes change are written.\n"
              "FILE \"-\" is standard input.",
              {StrictHelp(), SubstitutionsHelp(), ForceHelp()}, "import-yaml takes ROM and FILE") {}

void ImportYamlCommand::addOptions(CLI::App& parser) {
    parser.add_flag("--strict", strict_)->disable_flag_override();
    parser.add_flag("--force", force_)->disable_flag_override();
    parser.add_option("--substitutions", substitutions_)->allow_extra_args(false);
}

int ImportYamlCommand::execute(const std::vector<std::string>& arguments) {
    const std::string& rom = arguments.at(0);
    const std::string& file = arguments.at(1);
    // The input path is the YAML file beside which, without --substitutions, the project's own
    // substitutions are looked for.
    const CharacterSubstitutions substitutions = LoadSubstitutions(substitutions_, file);
    Fields fields;
    try {
        fields = ParseNamesYaml(ReadWholeFile(file), substitutions);
    } catch (const NamesYamlError& e) {
        // Rethrown with the input's display name in place of whatever the parser named, keeping
        // its line and reason.
        throw NamesYamlError(InputName(file), e.line(), e.reason());
    }
    HeroNameRule heroes(strict_);
    UpdateNameTable(rom, [&](const NameTable& current) {
        RefuseUnlessEarthBound(rom, current.layout, force_);
        heroes.Check(current.fields, fields);
        return fields;
    });
    heroes.Warn();
    return 0;
}

} // namespace kestrow::cli
