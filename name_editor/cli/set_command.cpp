/*
 * Implements the set command, which parses the field number and then rewrites the ROM's name table
 * through UpdateNameTable with only that field's text replaced. Hero names are checked inside the
 * plan, and the warnings are printed after the write.
 */
#include "set_command.h"

#include "hero_names.h"
#include "image_check.h"
#include "name_warnings.h"

#include "kestrow/ascii_control.h"
#include "kestrow/name_table.h"

#include <charconv>

namespace kestrow::cli {

namespace {

int ParseField(const std::string& text) {
    int field = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, field);
    // from_chars must consume the whole text, so "7x" or "+7" is refused.
    if (text.empty() || ec != std::errc() || ptr != end || field < 1 || field > kFieldCount)
        throw UsageError("FIELD must be a number from 1 to 49, not " + Quoted(text));
    return field;
}

} // namespace

SetCommand::SetCommand()
    : Command("set", "ROM FIELD NAME", "Writes NAME into field FIELD (1 to 49).",
              {StrictHelp(), ForceHelp()}, "set takes ROM, FIELD and NAME") {}

void SetCommand::addOptions(CLI::App& parser) {
    parser.add_flag("--strict", strict_)->disable_flag_override();
    parser.add_flag("--force", force_)->disable_flag_override();
}

int SetCommand::execute(const std::vector<std::string>& arguments) {
    const std::string& rom = arguments.at(0);
    const int field = ParseField(arguments.at(1));
    const std::string& name = arguments.at(2);
    HeroNameRule heroes(strict_);
    UpdateNameTable(rom, [&](const NameTable& current) {
        RefuseUnlessEarthBound(rom, current.layout, force_);
        Names names = current.names;
        // Field numbers start at 1 and Names starts at 0, so field 1 is names[0].
        names[field - 1] = name;
        const Fields wanted = PlanNames(current, names);
        // A throw from Check inside the plan leaves the file unwritten.
        heroes.Check(current.fields, wanted, &names);
        return wanted;
    });
    // Warnings come only after UpdateNameTable returns, so a refused or failed write prints none.
    heroes.Warn();
    WarnAboutName(field, name);
    return 0;
}

} // namespace kestrow::cli
