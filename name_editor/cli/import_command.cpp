/*
 * Implements import. The JSON file is parsed whole before the ROM is touched. The table is then
 * updated through a callback that checks the title and the hero-name rule and returns the planned
 * fields. Warnings are printed only after the update returns.
 */
#include "import_command.h"

#include "hero_names.h"
#include "image_check.h"
#include "name_warnings.h"
#include "whole_file.h"

#include "kestrow/name_table.h"
#include "kestrow/names_json.h"

namespace kestrow::cli {

ImportCommand::ImportCommand()
    : Command("import", "ROM FILE",
              "Writes all 49 names from FILE, a JSON object as list --json prints it\n"
              "(\"-\" is standard input).",
              {StrictHelp(), ForceHelp()}, "import takes ROM and FILE") {}

void ImportCommand::addOptions(CLI::App& parser) {
    parser.add_flag("--strict", strict_)->disable_flag_override();
    parser.add_flag("--force", force_)->disable_flag_override();
}

int ImportCommand::execute(const std::vector<std::string>& arguments) {
    const std::string& rom = arguments.at(0);
    const std::string& file = arguments.at(1);
    Names names;
    try {
        names = ParseNamesJson(ReadWholeFile(file));
    } catch (const NamesJsonError& e) {
        // A parse error is reported against the input file under the name InputName gives it.
        throw RomError(InputName(file), std::string("not a names file: ") + e.what());
    }
    HeroNameRule heroes(strict_);
    UpdateNameTable(rom, [&](const NameTable& current) {
        RefuseUnlessEarthBound(rom, current.layout, force_);
        const Fields wanted = PlanNames(current, names);
        // The names as typed are passed so that the messages can show them rather than only the
        // planned field bytes.
        heroes.Check(current.fields, wanted, &names);
        return wanted;
    });
    heroes.Warn();
    for (int k = 0; k < kFieldCount; ++k)
        WarnAboutName(k + 1, names[k]);
    return 0;
}

} // namespace kestrow::cli
