#include "set_command.h"

#include "arguments.h"
#include "hero_names.h"
#include "name_warnings.h"
#include "strict_option.h"

#include "kestrow/ascii_control.h"
#include "kestrow/name_table.h"

#include <charconv>

namespace kestrow::cli {

namespace {

int ParseField(const std::string& text) {
    int field = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, field);
    if (text.empty() || ec != std::errc() || ptr != end || field < 1 || field > kFieldCount)
        throw UsageError("FIELD must be a number from 1 to 49, not " + Quoted(text));
    return field;
}

} // namespace

SetCommand::SetCommand()
    : Command("set", "ROM FIELD NAME", "Writes NAME into field FIELD (1 to 49).", {StrictOption()},
              "set takes ROM, FIELD and NAME") {}

int SetCommand::execute(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    const int field = ParseField(args.at(1).toStdString());
    const std::string name = ArgumentBytes(args.at(2));
    HeroNameRule heroes(parser.isSet(StrictOption()));
    UpdateNameTable(ArgumentBytes(args.at(0)), [&](const NameTable& current) {
        Names names = current.names;
        names[field - 1] = name;
        const Fields wanted = PlanNames(current, names);
        heroes.Check(current.fields, wanted, &names);
        return wanted;
    });
    heroes.Warn();
    WarnAboutName(field, name);
    return 0;
}

} // namespace kestrow::cli
