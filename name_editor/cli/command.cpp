/*
 * Drives one subcommand. The constructor splits the positional names. run parses argv with CLI11,
 * rejects leftovers that look like options and prints the command's help when asked. It then
 * checks the count of positional arguments and hands them to the subclass's execute. Help texts
 * are built from OptionHelp records by the formatting helpers below, which main also uses for the
 * program-wide help.
 */
#include "command.h"

#include "console.h"

#include "kestrow/names_json.h"

namespace kestrow::cli {

namespace {

// Listed after the command's own options in its help, but left out of the synopsis because inUsage
// is false.
const OptionHelp kHelp{"-h, --help", "", "Show the usage of this command and exit.", false};

// The first argument the parser left over that looks like an option, as the
// user typed it (without a value given with "=").
std::string FirstUnknownOption(const std::vector<std::string>& leftover) {
    // A lone "-" and the "--" separator are not taken as options; "--colour=red" is reported as
    // "--colour".
    for (const std::string& argument : leftover)
        if (argument.size() > 1 && argument[0] == '-' && argument != "--")
            return argument.substr(0, argument.find('='));
    return {};
}

} // namespace

Command::Command(std::string name, std::string arguments, std::string description,
                 std::vector<OptionHelp> options, std::string countMessage)
    : name_(std::move(name)), description_(std::move(description)), options_(std::move(options)),
      countMessage_(std::move(countMessage)) {
    // Splits on single spaces and skips the empty pieces that runs of spaces give, so "ROM FIELD
    // NAME" yields three names; when find returns npos, end becomes the size and the loop stops.
    std::size_t at = 0;
    while (at < arguments.size()) {
        const std::size_t end = std::min(arguments.find(' ', at), arguments.size());
        if (end > at)
            arguments_.push_back(arguments.substr(at, end - at));
        at = end + 1;
    }
}

std::string Command::synopsis() const {
    std::string line = name_;
    for (const OptionHelp& option : options_)
        if (option.inUsage)
            line += " [" + OptionSpelling(option, true) + "]";
    for (const std::string& argument : arguments_)
        line += " " + argument;
    return line;
}

int Command::run(int argc, char** argv) {
    CLI::App parser;
    // CLI11's own help flag is removed and replaced by a plain flag, so run decides what help
    // means: an unknown option is still reported first, but a wrong count of positional arguments
    // is not.
    parser.set_help_flag();
    // Extras are kept rather than rejected so that surplus words and unknown options reach
    // remaining() for the checks below.
    parser.allow_extras();
    bool help = false;
    parser.add_flag("-h,--help", help)->disable_flag_override();
    addOptions(parser);
    std::vector<std::string> positional;
    parser.add_option("ARGUMENTS", positional);
    try {
        parser.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // A flag given a value with "=", or an option at the end without its
        // value.
        throw UsageError(std::string(mismatch.what()) + "; see kestrow-cli " + name_ + " --help");
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    if (const std::string unknown = FirstUnknownOption(parser.remaining()); !unknown.empty())
        throw UsageError("unknown option " + Quoted(unknown) + " for " + name_ +
                         "; see kestrow-cli --help");
    if (help) {
        std::string text =
            "Usage: kestrow-cli " + synopsis() + "\n\n" + description_ + "\n\nOptions:\n";
        for (const OptionHelp& option : options_)
            text += "  " + OptionSpelling(option) + "\n" + Indented(option.description);
        text += "  " + OptionSpelling(kHelp) + "\n" + Indented(kHelp.description);
        Console::Out(text);
        return 0;
    }
    // Arguments after "--" come back as leftovers too.
    for (const std::string& argument : parser.remaining())
        if (argument != "--")
            positional.push_back(argument);
    // Too many and too few arguments both give the command's countMessage.
    if (positional.size() != arguments_.size())
        throw UsageError(countMessage_);
    return execute(positional);
}

std::string OptionSpelling(const OptionHelp& option, bool firstName) {
    std::string spelling = option.names;
    // With firstName only the part before ", " is kept, so "-o, --output" with value "FILE" gives
    // "-o FILE".
    if (firstName)
        spelling = spelling.substr(0, spelling.find(", "));
    if (!option.value.empty())
        spelling += " " + option.value;
    return spelling;
}

std::string Indented(std::string_view text) {
    std::string out = "      ";
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n')
            out += "      ";
    }
    return out + "\n";
}

std::string Quoted(std::string_view text) {
    return JsonString(text);
}

OptionHelp StrictHelp() {
    return {"--strict", "",
            "set, import, import-yaml: refuse, writing nothing, when a hero's\n"
            "name (fields 1 to 28) would take six bytes; without it they warn."};
}

OptionHelp ForceHelp() {
    return {"--force", "",
            "set, import, import-yaml: write also to a file that does not look\n"
            "like an EarthBound ROM image (the game's title \"EARTH BOUND\" at\n"
            "neither 0xFFC0 nor 0x101C0); without it such a file is refused."};
}

OptionHelp SubstitutionsHelp() {
    return {"--substitutions", "FILE",
            "import-yaml, export-yaml: the CoilSnake project's character\n"
            "substitutions (Fonts/character_substitutions.yml): each character\n"
            "in it stands for the text it maps to. Without it, the project's own\n"
            "file beside the YAML file is used when there is one."};
}

} // namespace kestrow::cli
