#include "import_yaml_command.h"

#include "arguments.h"
#include "hero_names.h"
#include "strict_option.h"
#include "whole_file.h"

#include "kestrow/name_table.h"
#include "kestrow/names_yaml.h"

namespace kestrow::cli {

ImportYamlCommand::ImportYamlCommand()
    : Command("import-yaml", "ROM FILE",
              "Writes the fields from FILE, a CoilSnake dont_care_names.yml, after\n"
              "checking all of it; only fields whose bytes change are written.",
              {StrictOption()}, "import-yaml takes ROM and FILE") {}

int ImportYamlCommand::execute(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    const std::string file = ArgumentBytes(args.at(1));
    Fields fields;
    try {
        fields = ParseNamesYaml(ReadWholeFile(file));
    } catch (const NamesYamlError& e) {
        throw RomError(file, e.what());
    }
    HeroNameRule heroes(parser.isSet(StrictOption()));
    UpdateNameTable(ArgumentBytes(args.at(0)), [&](const NameTable& current) {
        heroes.Check(current.fields, fields);
        return fields;
    });
    heroes.Warn();
    return 0;
}

} // namespace kestrow::cli
