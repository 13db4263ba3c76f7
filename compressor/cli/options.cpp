#include "options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string_view>

namespace zumbrel::cli {

namespace {

QString Decode(const char* argument) {
    return QString::fromLocal8Bit(argument);
}

// Qt keeps the command line as text, which cannot hold every byte of a file
// name. The parser decides the meaning of each argument; the bytes come from
// the argument it was read from.

// The positional arguments, each as the bytes of the argument it came from.
// They appear on the command line in the order the parser gives them.
std::vector<std::string> RawPositionals(int argc, char** argv, const QStringList& positionals) {
    std::vector<std::string> raw;
    int next = 1;
    for (const QString& positional : positionals) {
        int at = next;
        while (at < argc && Decode(argv[at]) != positional) {
            ++at;
        }
        if (at < argc) {
            raw.emplace_back(argv[at]);
            next = at + 1;
        } else {
            raw.push_back(positional.toLocal8Bit().toStdString());
        }
    }
    return raw;
}

// The value of -o as the bytes that follow it on the command line.
std::string RawOutputValue(int argc, char** argv, const QString& decoded) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            break;
        }
        if ((arg == "-o" || arg == "--output") && i + 1 < argc) {
            return argv[i + 1];
        }
        for (const std::string_view prefix :
             {std::string_view("--output="), std::string_view("-o")}) {
            if (arg.starts_with(prefix) && arg != "--output" && Decode(argv[i]).endsWith(decoded)) {
                return std::string(arg.substr(prefix.size()));
            }
        }
    }
    return decoded.toLocal8Bit().toStdString();
}

// The option as the user would have typed it, from the name Qt reports.
std::string Spelled(const QString& name) {
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

// Qt's message without its closing full stop, starting in lower case.
std::string Message(QString text) {
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text.toStdString();
}

} // namespace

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
        "and every other string stay byte for byte. A FILE named *.ccs is read so,\n"
        "and a FOLDER stands for every .ccs file under it, in sorted order. Each\n"
        "CCScript file is worked on by itself; a file that cannot be read safely\n"
        "(an unterminated string or comment, a [ or { left open in a string, bytes\n"
        "that are not UTF-8) is named with its line and left as it is, and the run\n"
        "goes on with the other files.\n"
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
        "                 the dialogue, for each file and in total\n"
        "  --optimal      choose the replacements that give the fewest game bytes\n"
        "                 instead of applying the dictionary in its table order\n"
        "  --ccs          read every input as CCScript, also standard input\n"
        "  --in-place     rewrite each FILE (and each .ccs file in each FOLDER) with\n"
        "                 its result, whole or not at all, keeping its permissions;\n"
        "                 a file whose result is the same is not touched\n"
        "  --check        change nothing; list the files that would change on\n"
        "                 standard output and exit with status 1 if there are any\n"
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
        "The script of a CoilSnake project, in place, and the check for its CI:\n"
        "  zumbrel-cli --in-place --optimal --stats ccscript/\n"
        "  zumbrel-cli --check ccscript/\n";
    return text;
}

ParseResult ParseOptions(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << Decode(argv[i]);
    }

    const QCommandLineOption output(QStringList{"o", "output"}, "", "FILE");
    const QCommandLineOption expand("expand");
    const QCommandLineOption stats("stats");
    const QCommandLineOption ccs("ccs");
    const QCommandLineOption optimal("optimal");
    const QCommandLineOption inPlace("in-place");
    const QCommandLineOption check("check");
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    QCommandLineParser parser;
    parser.addOptions({output, expand, stats, ccs, optimal, inPlace, check, help, version});
    parser.addPositionalArgument("FILE", "");

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return UsageError{"unknown option '" + Spelled(unknown.first()) + "'"};
        }
        return UsageError{Message(parser.errorText())};
    }
    if (parser.isSet(help)) {
        return ShowHelp{};
    }
    if (parser.isSet(version)) {
        return ShowVersion{};
    }

    Options options;
    options.expand = parser.isSet(expand);
    options.stats = parser.isSet(stats);
    options.ccs = parser.isSet(ccs);
    options.optimal = parser.isSet(optimal);
    options.inPlace = parser.isSet(inPlace);
    options.check = parser.isSet(check);
    if (options.optimal && options.expand) {
        return UsageError{"--optimal and --expand cannot be combined"};
    }
    if (options.inPlace && options.check) {
        return UsageError{"--in-place and --check cannot be combined"};
    }
    const QStringList outputs = parser.values(output);
    if (outputs.size() > 1) {
        return UsageError{"-o given more than once"};
    }
    if (outputs.size() == 1) {
        if (outputs.first().isEmpty()) {
            return UsageError{"option -o needs a file name"};
        }
        options.output = RawOutputValue(argc, argv, outputs.first());
    }
    options.inputs = RawPositionals(argc, argv, parser.positionalArguments());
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
    if (options.inputs.empty()) {
        options.inputs.push_back("-");
    }
    return options;
}

} // namespace zumbrel::cli
