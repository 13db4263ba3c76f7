// kestrow-cli: lists and edits the 49 preset names of an EarthBound ROM image
// from the command line, with the same rules as the Kestrow window.

#include "arguments.h"
#include "command.h"
#include "console.h"
#include "export_yaml_command.h"
#include "hero_names.h"
#include "import_command.h"
#include "import_yaml_command.h"
#include "list_command.h"
#include "set_command.h"

#include "kestrow/name_table.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <new>
#include <vector>

namespace {

using namespace kestrow;
using namespace kestrow::cli;

constexpr int kExitError = 2;

const char* const kVersion = "kestrow-cli " KESTROW_VERSION "\n";

std::vector<std::unique_ptr<Command>> Commands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<ListCommand>());
    commands.push_back(std::make_unique<SetCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
    commands.push_back(std::make_unique<ExportYamlCommand>());
    commands.push_back(std::make_unique<ImportYamlCommand>());
    return commands;
}

QString Usage(const std::vector<std::unique_ptr<Command>>& commands) {
    QString usage;
    for (const auto& command : commands)
        usage += (usage.isEmpty() ? "Usage: " : "  or:  ") + QString("kestrow-cli ") +
                 command->synopsis() + "\n";
    return usage + "  or:  kestrow-cli --help | --version\n";
}

// The whole help, in the plain shape that help2man turns into a man page.
QString Help(const std::vector<std::unique_ptr<Command>>& commands) {
    QString help = Usage(commands);
    help += "\nLists and edits the 49 preset names (\"Don't Care\") of an EarthBound ROM image.\n"
            "\nCommands:\n";
    QList<QCommandLineOption> options;
    QStringList seen;
    for (const auto& command : commands) {
        help += "  " + command->name() + "\n" + Indented(command->description());
        for (const QCommandLineOption& option : command->options()) {
            if (!seen.contains(option.names().first())) {
                seen << option.names().first();
                options << option;
            }
        }
    }
    help += "\nOptions:\n";
    for (const QCommandLineOption& option : options)
        help += "  " + OptionSpelling(option) + "\n" + Indented(option.description());
    help += "  -h, --help\n      Show this help and exit; after a command, that command's usage.\n"
            "  --version\n      Show the program's version and exit.\n"
            "\n"
            "A name is at most six characters of A-Z, a-z, 0-9, '.' and space; longer names are\n"
            "cut, and other characters are written as 0x00 (read back as a space), with a\n"
            "warning. A field that already reads as the name to be written is left exactly as\n"
            "it is, and only fields whose bytes change are written. Images with and without a\n"
            "512-byte copier header are both handled; the file is never created or grown.\n"
            "\n"
            "Exit status:\n"
            "  0  success (warnings may have been printed)\n"
            "  2  any error: bad usage, a file that cannot be read or written, a refused\n"
            "     name, or output that could not be written; the ROM is then left as it was\n"
            "\n"
            "Example:\n"
            "  kestrow-cli export-yaml EarthBound.sfc -o dont_care_names.yml\n";
    return help;
}

int Run(const QStringList& arguments) {
    const auto commands = Commands();
    try {
        if (arguments.isEmpty())
            throw UsageError("no command given");
        const QString& first = arguments.first();
        if (arguments.size() == 1 && (first == "--help" || first == "-h")) {
            Console::Out(Help(commands).toStdString());
            return 0;
        }
        if (arguments.size() == 1 && first == "--version") {
            Console::Out(kVersion);
            return 0;
        }
        for (const auto& command : commands)
            if (command->name() == first)
                return command->run(arguments);
        if (first.startsWith('-'))
            throw UsageError("unknown option " + Quoted(first.toStdString()) +
                             "; see kestrow-cli --help");
        throw UsageError("unknown command " + Quoted(first.toStdString()));
    } catch (const UsageError& e) {
        Console::Error(e.what());
        Console::Err(Usage(commands).toStdString());
    } catch (const Refusal& e) {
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
    Console::GuardStandardStreams();
    const int status = Run(TakeArguments(argc, argv));
    if (!Console::Finish())
        return kExitError;
    return status;
}
