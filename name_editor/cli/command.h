#pragma once

// One subcommand of kestrow-cli with its own options. The command line is
// taken as the bytes it was given: paths and names need not be UTF-8.

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::cli {

// A call of the program that does not fit its usage: exit status 2, with the
// usage lines after the message.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One option as the help shows it.
struct OptionHelp {
    std::string names;       // "-o, --output"
    std::string value;       // "FILE", or "" for a flag
    std::string description; // one or more lines
    bool inUsage = true;     // shown in the usage line ("[-o FILE]")
};

class Command {
public:
    // `arguments` names the positional arguments ("ROM FIELD NAME"), which
    // must all be given; `countMessage` is the complaint when they are not.
    Command(std::string name, std::string arguments, std::string description,
            std::vector<OptionHelp> options, std::string countMessage);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& name() const { return name_; }
    const std::string& description() const { return description_; }
    const std::vector<OptionHelp>& options() const { return options_; }
    // The usage line without the program's name: "list [--json] ROM".
    std::string synopsis() const;

    // Runs the command on `argv`, whose first element is the command's name.
    // Returns the exit status; throws UsageError, RomError and other errors.
    int run(int argc, char** argv);

protected:
    // Declares the command's options on `parser`, bound to the command's
    // own members.
    virtual void addOptions(CLI::App& parser) = 0;
    // Runs with the positional arguments, as many as the command takes.
    virtual int execute(const std::vector<std::string>& arguments) = 0;

private:
    std::string name_;
    std::vector<std::string> arguments_;
    std::string description_;
    std::vector<OptionHelp> options_;
    std::string countMessage_;
};

// An option as the help shows it ("-o, --output FILE") or as a usage line
// shows it ("-o FILE").
std::string OptionSpelling(const OptionHelp& option, bool firstName = false);

// A description below its command or option in a help text, six spaces in.
std::string Indented(std::string_view text);

// Text as a double-quoted literal, for messages.
std::string Quoted(std::string_view text);

// The help of --strict and --force, shared by the commands that write.
OptionHelp StrictHelp();
OptionHelp ForceHelp();
// The help of --substitutions, for import-yaml and export-yaml.
OptionHelp SubstitutionsHelp();

} // namespace kestrow::cli
