// kestrow-cli: lists and edits the 49 preset names of an EarthBound ROM image
// from the command line, with the same rules as the Kestrow window.

#include "command.h"
#include "console.h"
#include "export_yaml_command.h"
#include "hero_names.h"
#include "import_command.h"
#include "import_yaml_command.h"
#include "list_command.h"
#include "set_command.h"

#include "kestrow/name_table.h"
#include "kestrow/names_yaml.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kestrow;
using namespace kestrow::cli;

// Every failure shares this status, refusals and lost output included.
constexpr int kExitError = 2;

// KESTROW_VERSION must expand to a string literal, since it is joined to the literals around it.
const char* const kVersion = "kestrow-cli " KESTROW_VERSION "\n";

// The order here is the order of the usage lines and of the commands in the help.
std::vector<std::unique_ptr<Command>> Commands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<ListCommand>());
    commands.push_back(std::make_unique<SetCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
    commands.push_back(std::make_unique<ExportYamlCommand>());
    commands.push_back(std::make_unique<ImportYamlCommand>());
    return commands;
}

// The first command's line starts with "Usage: " and the rest with "  or:  ", and a last line adds
// the program-wide options.
std::string Usage(const std::vector<std::unique_ptr<Command>>& commands) {
    std::string usage;
    for (const auto& command : commands)
        usage += (usage.empty() ? "Usage: " : "  or:  ") + std::string("kestrow-cli ") +
                 command->synopsis() + "\n";
    return usage + "  or:  kestrow-cli --help | --version\n";
}

// The whole help, in the plain shape that help2man turns into a man page.
std::string Help(const std::vector<std::unique_ptr<Command>>& commands) {
    std::string help = Usage(commands);
    help += "\nLists and edits the 49 preset names (\"Don't Care\") of an EarthBound ROM image.\n"
            "\nCommands:\n";
    // Options shared by several commands, such as --strict, are listed once, in the order first
    // met; two options count as the same when their names strings match exactly.
    std::vector<OptionHelp> options;
    for (const auto& command : commands) {
        help += "  " + command->name() + "\n" + Indented(command->description());
        for (const OptionHelp& option : command->options()) {
            const bool seen = std::any_of(options.begin(), options.end(),
                                          [&](const auto& o) { return o.names == option.names; });
            if (!seen)
                options.push_back(option);
        }
    }
    help += "\nOptions:\n";
    for (const OptionHelp& option : options)
        help += "  " + OptionSpelling(option) + "\n" + Indented(option.description);
    help += "  -h, --help\n      Show this help and exit; after a command, that command's usage.\n"
            "  --version\n      Show the program's version and exit.\n"
            "\n"
            "A name is at most six characters of A-Z, a-z, 0-9, '.' and space; longer names are\n"
            "cut, and other characters are written as 0x00 (read back as a space), with a\n"
            "warning. A field that already reads as the name to be written is left exactly as\n"
            "it is, and only the stretch of fields whose bytes change is written, in one go:\n"
            "when that write fails, the bytes that were there are put back. Images with and\n"
            "without a 512-byte copier header are both handled; the file is never created or\n"
            "grown, and a file without the game's title is written only with --force.\n"
            "\n"
            "Exit status:\n"
            "  0  success (warnings may have been printed)\n"
            "  2  any error: bad usage, a file that cannot be read or written, a refused\n"
            "     name, or output that could not be written; the ROM is then left as it was\n"
            "\n"
            "Example:\n"
            "  kestrow-cli export-yaml EarthBound.sfc -o dont_care_names.yml\n"
            "\n"
            "The names of one image into another, through a pipe:\n"
            "  kestrow-cli export-yaml EarthBound.sfc | kestrow-cli import-yaml Other.sfc -\n";
    return help;
}

int Run(int argc, char** argv) {
    const auto commands = Commands();
    try {
        // A missing command is a usage error: exit status 2, followed by the usage lines.
        if (argc < 2)
            throw UsageError("no command given");
        const std::string_view first = argv[1];
        // --help and --version act program-wide only when they stand alone; with more arguments
        // they fall through to the unknown-option error.
        if (argc == 2 && (first == "--help" || first == "-h")) {
            Console::Out(Help(commands));
            return 0;
        }
        if (argc == 2 && first == "--version") {
            Console::Out(kVersion);
            return 0;
        }
        for (const auto& command : commands)
            if (command->name() == first)
                return command->run(argc - 1, argv + 1);
        // A word starting with "-" that is no command is reported as an option, and any other word
        // as a command.
        if (first.starts_with('-'))
            throw UsageError("unknown option " + Quoted(first) + "; see kestrow-cli --help");
        throw UsageError("unknown command " + Quoted(first));
    } catch (const UsageError& e) {
        Console::Error(e.what());
        Console::Err(Usage(commands));
    } catch (const Refusal& e) {
        // Each reason of a refusal becomes its own error line.
        for (const std::string& line : e.lines())
            Console::Error(line);
    } catch (const std::bad_alloc&) {
        Console::Error("out of memory");
    } catch (const std::exception& e) {
        Console::Error(e.what());
    }
    return kExitError;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede Run, because every command opens files.
    Console::GuardStandardStreams();
    const int status = Run(argc, argv);
    // A lost write turns even a successful run into exit status 2, after Finish has reported it
    // where it could.
    if (!Console::Finish())
        return kExitError;
    return status;
}
