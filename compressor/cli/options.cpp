/*
 * Turns the command line into one of four results: the options of a run, a request for help, a
 * request for the version, or a usage error with its message. ParseOptions registers every option
 * and flag with the CLI11 parser, parses, and turns the parser's exceptions into messages. It then
 * names the first unknown option, answers --help or --version, and checks the combinations in a
 * fixed order, so only the first problem found is reported. HelpText holds the --help text, built
 * once.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string_view>
#include <tuple>

namespace zumbrel::cli {

namespace {

// The first argument that the parser left over because it names no option,
// as the option the user typed (without a value given with "=").
std::optional<std::string> FirstUnknownOption(const std::vector<std::string>& leftover) {
    // The leftovers come in the order the user gave them, so the first unknown option on the
    // command line is the one named. A lone "-" is skipped by the size test, because it names
    // standard input and is not an option.
    for (const std::string& argument : leftover) {
        // "--" comes back as well, as the mark after which every argument
        // is a file.
        if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
            // find returns npos when there is no '=', and substr(0, npos) keeps the whole
            // argument. For example, "--frob=3" yields "--frob", and "--frob" stays "--frob".
            return argument.substr(0, argument.find('='));
        }
    }
    // Only file names, "-" or "--" were left over.
    return std::nullopt;
}

} // namespace

// The function-local static is built on the first call only. The returned reference stays valid
// for the rest of the program.
const std::string& HelpText() {
    static const std::string text =
        "Usage: zumbrel-cli [OPTION]... [FILE|FOLDER]...\n"
        "Compress EarthBound script text with the phrase dictionary: every dictionary\n"
        "phrase becomes its bracketed two-byte code, such as [15 01].\n"
        "\n"
        "Reads the FILEs one after the other, or standard input when there is no FILE\n"
        "or a FILE is -, and writes the result to standard output. Bytes are kept\n"
        "exactly: text that is not UTF-8 passes through unchanged.\n"
        "\n"
        "CCScript source files (a CoilSnake project's ccscript/ folder) are read as\n"
        "code: only the text of dialogue strings changes; labels, commands, comments\n"
        "and every other string stay byte for byte. A FILE named *.ccs (in any\n"
        "case) is read so, and a FOLDER stands for every .ccs file under it.\n"
        "Each project is read as CoilSnake builds it: the .ccs files at the top of\n"
        "its script folder and every file they import (import name, import\n"
        "\"path\", from the importing file's folder). A folder named ccscript or\n"
        "ccscript-... is a script folder; a FOLDER given that holds several is\n"
        "several projects, and one that holds none is one. A .ccs FILE belongs to\n"
        "the nearest script folder above it (else the folder holding it) and is\n"
        "compiled there even when nothing imports it. Files that no build reaches\n"
        "are named by --stats as not compiled and left as they are; two modules\n"
        "of one name in a project leave that project as it is. Only text\n"
        "that the game's text interpreter prints changes: commands are read by\n"
        "what their bodies do, and a label that any file names other than as a\n"
        "text pointer the interpreter follows (goto, call, a menu, a jump code, a\n"
        "write to a site whose pointer the game hands to the interpreter) keeps\n"
        "its text, and so do option text after [19 02], codes with their\n"
        "arguments and zero-ended strings. A comment\n"
        "\"// zumbrel: raw\" or \"// zumbrel: text\" right above a label decides for\n"
        "it. A file that cannot be read safely (an unterminated string or comment,\n"
        "a [ or { left open in a string, bytes that are not UTF-8) is named with\n"
        "its line and left as it is, and the run goes on with the other files.\n"
        "\n"
        "A dictionary tuned to the project: when a project of the CCScript inputs\n"
        "compiles a file that --tune-dictionary wrote, every mode uses its phrases\n"
        "instead of the game's and says so on standard error; that file itself is\n"
        "never changed, two of them are an error, and so is one in a project\n"
        "folder that the build does not compile. With a tuned dictionary, compression\n"
        "always chooses the fewest game bytes, as --optimal does: the table order is\n"
        "the game's own dictionary's. Expand the dialogue with the dictionary it was\n"
        "compressed with before another one takes its place.\n"
        "WARNING: a tuned dictionary replaces the game's, so every text the game\n"
        "prints must come from this project. A project that is a full decompile\n"
        "(its main.ccs sends every original text to the project's copy) is safe;\n"
        "text that the decompiler missed, or a project that does not hold the\n"
        "whole script, would print wrong.\n"
        "\n"
        "Options:\n"
        "  -o FILE, --output=FILE\n"
        "                 write the result to FILE instead; - is standard output.\n"
        "                 FILE is replaced as a whole or not at all; a symbolic link\n"
        "                 is followed and stays a link; a device, a pipe or\n"
        "                 /dev/stdout is written in place; a write-protected FILE is\n"
        "                 refused\n"
        "  --expand       do the reverse: every dictionary code becomes its phrase;\n"
        "                 other bracketed codes stay as they are\n"
        "  --stats        print the size in game bytes before and after, and the\n"
        "                 saving in per cent, to standard error; for CCScript, of\n"
        "                 the dialogue, for each file and in total, and each\n"
        "                 label left alone with the reason and where it was decided\n"
        "  --optimal      choose the replacements that give the fewest game bytes\n"
        "                 instead of applying the dictionary in its table order\n"
        "  --ccs          read every input as CCScript, also standard input\n"
        "  --dictionary=FILE\n"
        "                 use the tuned dictionary in FILE instead of the one found\n"
        "                 in the project; --dictionary=game uses the game's own\n"
        "  --tune-dictionary=FILE\n"
        "                 choose up to 768 phrases that make the dialogue of the\n"
        "                 project (the FOLDERs and FILEs given) plus the phrases'\n"
        "                 own bytes smallest, and write FILE, a CCScript file that\n"
        "                 installs them in place of the game's dictionary; FILE is\n"
        "                 replaced as a whole or not at all. Dialogue that holds\n"
        "                 dictionary codes is read as their phrases first\n"
        "  --in-place     rewrite each FILE (and each .ccs file in each FOLDER) with\n"
        "                 its result, whole or not at all, keeping its owner,\n"
        "                 permissions and hard links; a file whose result is the\n"
        "                 same is not touched, and one that another program\n"
        "                 changes meanwhile is named and left with that change\n"
        "  --check        change nothing; list the files that would change on\n"
        "                 standard output and exit with status 1 if there are any\n"
        "                 (--check and --in-place read regular files only)\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "Exit status:\n"
        "  0  success\n"
        "  1  with --check: some file would change\n"
        "  2  bad usage, a file that cannot be read or written, a failed write of\n"
        "     standard output or standard error, or too little memory\n"
        "\n"
        "Example:\n"
        "  zumbrel-cli --stats -o compressed.txt script.txt\n"
        "\n"
        "A CoilSnake project: compress a copy, so that the sources you edit stay\n"
        "readable, and build the ROM from the copy:\n"
        "  cp -r project/ build-project/\n"
        "  zumbrel-cli --check build-project/ccscript/   (which files would change)\n"
        "  zumbrel-cli --in-place --optimal --stats build-project/ccscript/\n"
        "\n"
        "A dictionary tuned to the project, then the copy compressed with it:\n"
        "  cp -r project/ build-project/\n"
        "  zumbrel-cli --tune-dictionary build-project/ccscript/dictionary.ccs build-project/\n"
        "  zumbrel-cli --in-place --stats build-project/\n";
    return text;
}

ParseResult ParseOptions(int argc, char** argv) {
    // The parser works on the arguments' bytes as they are, so file names
    // that are not UTF-8 keep every byte. Our own help text replaces the
    // parser's, and options it does not know are collected instead of
    // thrown, so that the first of them can be named.
    CLI::App parser;
    // Called with no name, this removes CLI11's built-in help flag, so "-h,--help" can be added
    // below as an ordinary flag that only sets `help`.
    parser.set_help_flag();
    // Unknown arguments are kept for parser.remaining() instead of raising an error, so
    // FirstUnknownOption can word the message itself.
    parser.allow_extras();

    Options options;
    bool help = false;
    bool version = false;
    std::vector<std::string> outputs;
    std::vector<std::string> dictionaries;
    std::vector<std::string> tuneOutputs;
    // One value per -o; a second -o is counted here and refused below. The
    // same for the options that name a dictionary.
    for (const auto& [name, values] :
         {std::pair<const char*, std::vector<std::string>*>{"-o,--output", &outputs},
          {"--dictionary", &dictionaries},
          {"--tune-dictionary", &tuneOutputs}}) {
        // Each occurrence takes exactly one value, and the argument after it is not taken as a
        // second value. TakeAll keeps the value of every occurrence, so a repeated option shows up
        // as a size above one instead of the last one silently winning.
        parser.add_option(name, *values)
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    const std::pair<const char*, bool*> flags[] = {
        {"--expand", &options.expand},
        {"--stats", &options.stats},
        {"--ccs", &options.ccs},
        {"--optimal", &options.optimal},
        {"--in-place", &options.inPlace},
        {"--check", &options.check},
        {"-h,--help", &help},
        {"--version", &version},
    };
    for (const auto& [name, value] : flags) {
        // A flag given a value, such as "--stats=1", is refused with an ArgumentMismatch, which
        // the first catch below words as "unexpected value after '--stats'".
        parser.add_flag(name, *value)->disable_flag_override();
    }
    // The positional collects, in order, every argument that is not an option; it stays empty when
    // there are none, and the default "-" is added only at the end.
    parser.add_option("FILE", options.inputs);

    try {
        // argv[0] is the program name, and the parser skips it.
        parser.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // Either a flag given a value with "=", which the parser reports by
        // the flag's bare name, or -o at the end without its file name.
        constexpr std::string_view kOverride = " was given a disallowed flag override";
        const std::string_view what = mismatch.what();
        if (what.ends_with(kOverride)) {
            // The parser gives the bare name. A one-letter name such as "h" gets "-" back, and a
            // longer one such as "stats" gets "--".
            const std::string_view name = what.substr(0, what.size() - kOverride.size());
            return UsageError{std::string("unexpected value after '")
                                  .append(name.size() == 1 ? "-" : "--")
                                  .append(name) +
                              "'"};
        }
        // Any mismatch that does not start with a dictionary option's name is taken to be -o given
        // without its file name. "--tune-dictionary" does not start with "--dictionary", so the
        // order of the two tests does not matter.
        const std::string message =
            what.starts_with("--dictionary") ? "option --dictionary needs a file name or \"game\""
            : what.starts_with("--tune-dictionary") ? "option --tune-dictionary needs a file name"
                                                    : "option -o needs a file name";
        return UsageError{message};
    } catch (const CLI::ParseError& error) {
        // Every other parse error passes the parser's own message through unchanged.
        return UsageError{error.what()};
    }
    // This is checked before help and version, so "--help --bogus" is a usage error rather than
    // the help text.
    if (const std::optional<std::string> unknown = FirstUnknownOption(parser.remaining())) {
        return UsageError{std::string("unknown option '").append(*unknown) + "'"};
    }
    // Help wins over version, and both win over every conflict check below. For example, "--help
    // --optimal --expand" shows the help text.
    if (help) {
        return ShowHelp{};
    }
    if (version) {
        return ShowVersion{};
    }

    // The parser has already accepted each flag alone; from here on, only combinations and values
    // are refused, and the first failing check returns.
    if (options.optimal && options.expand) {
        return UsageError{"--optimal and --expand cannot be combined"};
    }
    if (options.inPlace && options.check) {
        return UsageError{"--in-place and --check cannot be combined"};
    }
    if (outputs.size() > 1) {
        return UsageError{"-o given more than once"};
    }
    if (outputs.size() == 1) {
        // An empty value, as from "-o ''" or "--output=", is refused here, because the parser
        // accepts it.
        if (outputs.front().empty()) {
            return UsageError{"option -o needs a file name"};
        }
        options.output = outputs.front();
    }
    // The two dictionary options are checked the same way as -o, --dictionary first. `into` points
    // at the field in `options` that receives the single value.
    for (const auto& [values, name, into] :
         {std::tuple{&dictionaries, "--dictionary", &options.dictionary},
          std::tuple{&tuneOutputs, "--tune-dictionary", &options.tuneDictionary}}) {
        if (values->size() > 1) {
            return UsageError{std::string(name) + " given more than once"};
        }
        if (values->size() == 1) {
            if (values->front().empty()) {
                // For example, "--dictionary=" becomes "option --dictionary needs a file name".
                return UsageError{std::string("option ") + name + " needs a file name"};
            }
            *into = values->front();
        }
    }
    // Tuning only writes the dictionary file, so every option that shapes or reports a conversion
    // is refused with it. Of the listed options, the first one that was given is the one named.
    if (options.tuneDictionary) {
        const std::pair<bool, const char*> others[] = {
            {options.expand, "--expand"},       {options.optimal, "--optimal"},
            {options.inPlace, "--in-place"},    {options.check, "--check"},
            {options.output.has_value(), "-o"}, {options.stats, "--stats"}};
        for (const auto& [given, name] : others) {
            if (given) {
                return UsageError{std::string("--tune-dictionary and ") + name +
                                  " cannot be combined"};
            }
        }
        // Tuning needs the project's files on disk. An empty input list (which would default to
        // standard input below) and an explicit "-" are both refused.
        if (options.inputs.empty() ||
            std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end()) {
            return UsageError{"--tune-dictionary needs the project's folder or files"};
        }
    }
    // Both options work on named files, so a separate output or standard input cannot serve them;
    // the message names whichever of the two was given.
    if (options.inPlace || options.check) {
        const std::string option = options.inPlace ? "--in-place" : "--check";
        if (options.output) {
            return UsageError{option + " and -o cannot be combined"};
        }
        if (options.inputs.empty() ||
            std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end()) {
            return UsageError{option + " needs files or folders, not standard input"};
        }
    }
    // The default is added only after the checks above, so they still see an input list that the
    // user left empty.
    if (options.inputs.empty()) {
        options.inputs.push_back("-");
    }
    return options;
}

} // namespace zumbrel::cli
