#pragma once

#include <QCommandLineOption>

namespace kestrow::cli {

// --strict, shared by the commands that write names: refuse a six-byte hero
// name instead of warning about it.
inline const QCommandLineOption& StrictOption() {
    static const QCommandLineOption option(
        "strict", "set, import, import-yaml: refuse, writing nothing, when a hero's\n"
                  "name (fields 1 to 28) would take six bytes; without it they warn.");
    return option;
}

} // namespace kestrow::cli
