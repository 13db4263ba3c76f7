/*
 * Maps each decoded argument back to its raw bytes. ArgumentBytes falls back to Qt's file-name
 * encoding for strings that did not come from argv.
 */
#include "arguments.h"

#include <QFile>
#include <QHash>

namespace kestrow::cli {

namespace {

QHash<QString, std::string>& Originals() {
    static QHash<QString, std::string> originals;
    return originals;
}

} // namespace

QStringList TakeArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        // Two arguments that decode alike keep the later one's bytes.
        Originals().insert(argument, argv[i]);
        arguments << argument;
    }
    return arguments;
}

std::string ArgumentBytes(const QString& argument) {
    const auto found = Originals().constFind(argument);
    return found != Originals().constEnd() ? *found : QFile::encodeName(argument).toStdString();
}

} // namespace kestrow::cli
