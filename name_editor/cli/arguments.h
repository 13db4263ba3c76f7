#pragma once

// The command line as Qt's parsers take it, with a way back to the exact
// bytes the user gave: a path or a name need not be valid UTF-8, and Qt's
// strings would turn such bytes into U+FFFD.

#include <QString>
#include <QStringList>

#include <string>

namespace kestrow::cli {

// argv[1..] as Qt strings; remembers the bytes of each.
QStringList TakeArguments(int argc, char** argv);

// The bytes of the argument that reads as `argument`, for paths and names.
std::string ArgumentBytes(const QString& argument);

} // namespace kestrow::cli
