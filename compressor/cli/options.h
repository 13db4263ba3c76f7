#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zumbrel::cli {

// What one call of zumbrel-cli is asked to do.
struct Options {
    // Inputs in order; "-" is standard input. Never empty.
    std::vector<std::string> inputs;
    // The file given with -o; "-" is standard output. Unset: standard output.
    std::optional<std::string> output;
    bool expand = false;
    bool stats = false;
    // Read every input as CCScript (a .ccs name or a folder implies it).
    bool ccs = false;
    // Choose the replacements that give the fewest game bytes.
    bool optimal = false;
    // Rewrite each file in place instead of writing a result.
    bool inPlace = false;
    // Only tell which files would change.
    bool check = false;
    // --dictionary: "game", or a tuned dictionary file. Unset: the one found
    // in the inputs' project, else the game's.
    std::optional<std::string> dictionary;
    // --tune-dictionary: the file to write a dictionary tuned to the
    // inputs' dialogue to.
    std::optional<std::string> tuneDictionary;
};

struct ShowHelp {};
struct ShowVersion {};
// A usage error, as a message without the program's name.
struct UsageError {
    std::string message;
};

using ParseResult = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// Reads the command line. Names and values keep their bytes exactly, also
// when they are not UTF-8.
ParseResult ParseOptions(int argc, char** argv);

// The text of --help.
const std::string& HelpText();

} // namespace zumbrel::cli
