#include "command.h"

#include "console.h"

#include "kestrow/names_json.h"

namespace kestrow::cli {

namespace {

const QCommandLineOption kHelpOption({"h", "help"}, "Show the usage of this command and exit.");

// The unknown option as the user typed it, e.g. "--jsn" for the name "jsn".
QString TypedOption(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments) {
        if (argument == "--")
            break;
        if (!argument.startsWith('-'))
            continue;
        QString bare = argument.section('=', 0, 0);
        while (bare.startsWith('-'))
            bare.remove(0, 1);
        if (bare == name)
            return argument.section('=', 0, 0);
    }
    return (name.size() == 1 ? "-" : "--") + name;
}

} // namespace

Command::Command(QString name, QString arguments, QString description,
                 QList<QCommandLineOption> options, std::string countMessage)
    : name_(std::move(name)), arguments_(arguments.split(' ', Qt::SkipEmptyParts)),
      description_(std::move(description)), options_(std::move(options)),
      countMessage_(std::move(countMessage)) {}

QString Command::synopsis() const {
    QStringList parts = {name_};
    for (const QCommandLineOption& option : options_)
        parts << "[" + OptionSpelling(option, true) + "]";
    parts << arguments_;
    return parts.join(' ');
}

std::unique_ptr<QCommandLineParser>
Command::getCommandLineParser(const QStringList& arguments) const {
    auto parser = std::make_unique<QCommandLineParser>();
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser->addOptions(options_);
    parser->addOption(kHelpOption);
    for (const QString& argument : arguments_)
        parser->addPositionalArgument(argument, QString());
    if (!parser->parse(arguments)) {
        const QStringList unknown = parser->unknownOptionNames();
        if (!unknown.isEmpty())
            throw UsageError("unknown option " +
                             Quoted(TypedOption(arguments, unknown.first()).toStdString()) +
                             " for " + name_.toStdString() + "; see kestrow-cli --help");
        throw UsageError(parser->errorText().toStdString());
    }
    if (!parser->isSet(kHelpOption) && parser->positionalArguments().size() != arguments_.size())
        throw UsageError(countMessage_);
    return parser;
}

int Command::run(const QStringList& arguments) {
    const auto parser = getCommandLineParser(arguments);
    if (parser->isSet(kHelpOption)) {
        QString help =
            "Usage: kestrow-cli " + synopsis() + "\n\n" + description_ + "\n\nOptions:\n";
        for (const QCommandLineOption& option : options_ + QList{kHelpOption})
            help += "  " + OptionSpelling(option) + "\n" + Indented(option.description());
        Console::Out(help.toStdString());
        return 0;
    }
    return execute(*parser);
}

QString OptionSpelling(const QCommandLineOption& option, bool firstName) {
    QString spelling;
    const QStringList names = firstName ? option.names().mid(0, 1) : option.names();
    for (const QString& name : names) {
        if (!spelling.isEmpty())
            spelling += ", ";
        spelling += (name.size() == 1 ? "-" : "--") + name;
    }
    if (!option.valueName().isEmpty())
        spelling += " " + option.valueName();
    return spelling;
}

QString Indented(QString text) {
    return "      " + text.replace("\n", "\n      ") + "\n";
}

std::string Quoted(std::string_view text) {
    return JsonString(text);
}

} // namespace kestrow::cli
