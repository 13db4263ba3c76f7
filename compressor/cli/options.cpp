#include "options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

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
        "Usage: zumbrel-cli [OPTION]... [FILE]...\n"
        "Compress EarthBound script text with the phrase dictionary: every dictionary\n"
        "phrase becomes its bracketed two-byte code, such as [15 01].\n"
        "\n"
        "Reads the FILEs one after the other, or standard input when there is no FILE\n"
        "or a FILE is -, and writes the result to standard output. Bytes are kept\n"
        "exactly: text that is not UTF-8 passes through unchanged.\n"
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
        "                 saving in per cent, to standard error\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "Exit status:\n"
        "  0  success\n"
        "  2  bad usage, a file that cannot be read or written, a failed write of\n"
        "     standard output or standard error, or too little memory\n"
        "\n"
        "Example:\n"
        "  zumbrel-cli --stats -o compressed.txt script.txt\n";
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
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    QCommandLineParser parser;
    parser.addOptions({output, expand, stats, help, version});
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
    if (options.inputs.empty()) {
        options.inputs.push_back("-");
    }
    return options;
}

} // namespace zumbrel::cli
