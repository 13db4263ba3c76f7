/*
 * Implements list. It reads the table and prints either one JSON object or a text report. The
 * report gives the header state, the table offset and seven rows of seven quoted names, one row
 * per group.
 */
#include "list_command.h"

#include "console.h"

#include "kestrow/name_table.h"
#include "kestrow/names_json.h"

#include <cstdio>

namespace kestrow::cli {

namespace {

const OptionHelp kJson{"--json", "",
                       "list: print one JSON object instead of text:\n"
                       "{\"header\": true|false, \"names\": [49 strings]}"};

std::string Hex(std::int64_t value) {
    char text[32];
    // Upper-case hexadecimal with a 0x prefix: 512 gives "0x200".
    std::snprintf(text, sizeof text, "0x%llX", static_cast<long long>(value));
    return text;
}

// "Ness:           1-7    " and the like: the label, then the group's fields.
std::string GroupHeading(int group) {
    char text[64];
    // The label is left-aligned in 16 columns and followed by the group's first and last field
    // numbers; group 2 gives 15-21.
    std::snprintf(text, sizeof text, "%-16s%2d-%-2d  ", kGroupLabels[group].data(), 7 * group + 1,
                  7 * group + 7);
    return text;
}

} // namespace

ListCommand::ListCommand()
    : Command("list", "ROM",
              "Prints the 49 names as they read: each group's label beside its seven\n"
              "names, each in double quotes so that trailing spaces show.",
              {kJson}, "list takes one ROM") {}

void ListCommand::addOptions(CLI::App& parser) {
    parser.add_flag("--json", json_)->disable_flag_override();
}

int ListCommand::execute(const std::vector<std::string>& arguments) {
    const std::string& path = arguments.at(0);
    const NameTable table = ReadNameTable(path);
    if (json_) {
        Console::Out(NamesToJson(table.layout.headered, table.names) + "\n");
        return 0;
    }
    std::string out = "ROM: " + path +
                      "\nCopier header: " + (table.layout.headered ? "yes" : "no") +
                      " (name table at " + Hex(table.layout.tableOffset) + ")\n";
    for (int g = 0; g < 7; ++g) {
        out += GroupHeading(g);
        for (int k = 7 * g; k < 7 * g + 7; ++k)
            out += (k % 7 ? "  " : "") + Quoted(table.names[k]);
        out += "\n";
    }
    Console::Out(out);
    return 0;
}

} // namespace kestrow::cli
