#include "export_yaml_command.h"

#include "console.h"
#include "output_file.h"
#include "substitutions_file.h"

#include "kestrow/name_table.h"
#include "kestrow/names_yaml.h"

namespace kestrow::cli {

namespace {

const OptionHelp kOutput{"-o, --output", "FILE",
                         "export-yaml: write FILE instead of standard output (\"-\" is\n"
                         "standard output too). FILE is replaced whole or not at all and keeps\n"
                         "its permissions; a symbolic link is followed; a device, a pipe or\n"
                         "/dev/stdout is written in place; a write-protected FILE is refused."};

} // namespace

ExportYamlCommand::ExportYamlCommand()
    : Command("export-yaml", "ROM",
              "Prints the 49 fields as a CoilSnake project's dont_care_names.yml,\n"
              "every byte kept.",
              {kOutput, SubstitutionsHelp()}, "export-yaml takes one ROM") {}

void ExportYamlCommand::addOptions(CLI::App& parser) {
    parser.add_option("-o,--output", output_)->allow_extra_args(false);
    parser.add_option("--substitutions", substitutions_)->allow_extra_args(false);
}

int ExportYamlCommand::execute(const std::vector<std::string>& arguments) {
    const NameTable table = ReadNameTable(arguments.at(0));
    const CharacterSubstitutions substitutions = LoadSubstitutions(substitutions_, output_);
    const std::string yaml = NamesToYaml(table.fields, substitutions);
    if (output_.empty() || output_ == "-")
        Console::Out(yaml);
    else
        WriteOutputFile(output_, yaml);
    return 0;
}

} // namespace kestrow::cli
