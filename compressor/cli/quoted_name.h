#pragma once

#include <string>
#include <string_view>

namespace zumbrel::cli {

// A file name as messages and listings show it, quoted the way a shell
// reads it back, as GNU tools quote names: a name of letters, digits and
// "%+,-./:=@_" stays bare; any other name goes in single quotes, with a
// single quote written \' outside them and every control character or byte
// that is not UTF-8 written as a $'...' escape ($'\n', $'\t', $'\377'). So
// a line break, a terminal's escape sequence or a stray byte in a name can
// neither break a message's line nor change the terminal.
std::string QuotedName(std::string_view name);

// The same, but always in quotes, for a name inside a sentence:
// cannot open 'notes.txt'.
std::string QuotedNameAlways(std::string_view name);

} // namespace zumbrel::cli
