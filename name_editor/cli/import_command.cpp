#include "import_command.h"

#include "arguments.h"
#include "hero_names.h"
#include "name_warnings.h"
#include "strict_option.h"
#include "whole_file.h"

#include "kestrow/name_table.h"
#include "kestrow/names_json.h"

namespace kestrow::cli {

ImportCommand::ImportCommand()
    : Command("import", "ROM FILE",
              "Writes all 49 names from FILE, a JSON object as list --json prints it.",
              {StrictOption()}, "import takes ROM and FILE") {}

int ImportCommand::execute(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    const std::string file = ArgumentBytes(args.at(1));
    Names names;
    try {
        names = ParseNamesJson(ReadWholeFile(file));
    } catch (const NamesJsonError& e) {
        throw RomError(file, std::string("not a names file: ") + e.what());
    }
    HeroNameRule heroes(parser.isSet(StrictOption()));
    UpdateNameTable(ArgumentBytes(args.at(0)), [&](const NameTable& current) {
        const Fields wanted = PlanNames(current, names);
        heroes.Check(current.fields, wanted, &names);
        return wanted;
    });
    heroes.Warn();
    for (int k = 0; k < kFieldCount; ++k)
        WarnAboutName(k + 1, names[k]);
    return 0;
}

} // namespace kestrow::cli
