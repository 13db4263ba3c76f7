/*
 * Implements export-yaml. It reads the name table, refuses when the output is the ROM itself,
 * loads the character substitutions and writes the YAML to standard output or to a file. The
 * same-file check comes after the read and before anything is written.
 */
#include "export_yaml_command.h"

#include "console.h"
#include "output_file.h"
#include "substitutions_file.h"

#include "kestrow/name_table.h"
#include "kestrow/names_yaml.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kestrow::cli {

namespace {

const OptionHelp kOutput{"-o, --output", "FILE",
                         "export-yaml: write FILE instead of standard output (\"-\" is\n"
                         "standard output too). FILE is replaced whole or not at all and keeps\n"
                         "its permissions; a symbolic link is followed; a device, a pipe or\n"
                         "/dev/stdout is written in place; a write-protected FILE is refused,\n"
                         "and so is the ROM itself, also under another name."};

// Whether the output, the file `output` names (followed through links, as
// the write will be) or standard output when it is empty or "-", is the
// image `rom` itself, also under another name: the same device and inode.
bool OutputIsTheRom(const std::string& rom, const std::string& output) {
    // A failed stat on either side counts as "not the same file", so an output that does not exist
    // yet passes.
    struct stat image {};
    if (::stat(rom.c_str(), &image) != 0)
        return false;
    struct stat out {};
    const bool standardOutput = output.empty() || output == "-";
    // For standard output the open descriptor is examined, which catches standard output
    // redirected onto the ROM.
    if ((standardOutput ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out)) != 0)
        return false;
    return out.st_dev == image.st_dev && out.st_ino == image.st_ino;
}

} // namespace

ExportYamlCommand::ExportYamlCommand()
    : Command("export-yaml", "ROM",
              "Prints the 49 fields as a CoilSnake project's dont_care_names.yml,\n"
              "every byte kept.",
              {kOutput, SubstitutionsHelp()}, "export-yaml takes one ROM") {}

void ExportYamlCommand::addOptions(CLI::App& parser) {
    // allow_extra_args(false) makes each option take exactly one value, so a following word stays
    // positional.
    parser.add_option("-o,--output", output_)->allow_extra_args(false);
    parser.add_option("--substitutions", substitutions_)->allow_extra_args(false);
}

int ExportYamlCommand::execute(const std::vector<std::string>& arguments) {
    const std::string& rom = arguments.at(0);
    const NameTable table = ReadNameTable(rom);
    // Must stay before any output is produced, so that nothing reaches the ROM's own file.
    if (OutputIsTheRom(rom, output_))
        throw RomError(output_.empty() || output_ == "-" ? std::string("standard output") : output_,
                       "is the ROM image being read (" + rom +
                           "); nothing written (the names would replace it)");
    // The output path is passed as the YAML file beside which, as the --substitutions help
    // describes, the project's own substitutions are looked for.
    const CharacterSubstitutions substitutions = LoadSubstitutions(substitutions_, output_);
    const std::string yaml = NamesToYaml(table.fields, substitutions);
    if (output_.empty() || output_ == "-")
        Console::Out(yaml);
    else
        WriteOutputFile(output_, yaml);
    return 0;
}

} // namespace kestrow::cli
