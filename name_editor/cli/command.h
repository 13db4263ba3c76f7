#pragma once

// One subcommand of kestrow-cli with its own option parser.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>

namespace kestrow::cli {

// A call of the program that does not fit its usage: exit status 2, with the
// usage lines after the message.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Command {
public:
    // `arguments` names the positional arguments ("ROM FIELD NAME"), which
    // must all be given; `countMessage` is the complaint when they are not.
    Command(QString name, QString arguments, QString description, QList<QCommandLineOption> options,
            std::string countMessage);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    const QList<QCommandLineOption>& options() const { return options_; }
    // The usage line without the program's name: "list [--json] ROM".
    QString synopsis() const;

    // Runs the command on `arguments`, the command's name first. Returns the
    // exit status; throws UsageError, RomError and other errors.
    int run(const QStringList& arguments);

protected:
    // A parser of this command's options that has parsed `arguments` and
    // found only known options and the right number of positional
    // arguments. Throws UsageError otherwise.
    std::unique_ptr<QCommandLineParser> getCommandLineParser(const QStringList& arguments) const;

    virtual int execute(const QCommandLineParser& parser) = 0;

private:
    QString name_;
    QStringList arguments_;
    QString description_;
    QList<QCommandLineOption> options_;
    std::string countMessage_;
};

// An option as the help shows it ("-o, --output FILE") or, with `firstName`,
// as a usage line shows it ("-o FILE").
QString OptionSpelling(const QCommandLineOption& option, bool firstName = false);

// A description below its command or option in a help text, six spaces in.
QString Indented(QString text);

// Text as a double-quoted literal, for messages.
std::string Quoted(std::string_view text);

} // namespace kestrow::cli
