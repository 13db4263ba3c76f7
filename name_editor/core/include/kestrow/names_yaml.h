#pragma once

// The name table as CoilSnake keeps it in a project's dont_care_names.yml:
//
//   0:
//     Name 1: Ness
//     ...
//     Name 7: Lane
//   1:
//     Name 1: Paula
//   ...
//   6:
//     Name 7: Boxing
//
// Groups 0 to 6 in table order (Ness, Paula, Jeff, Poo, King, Favorite Food,
// Favorite Thing), each with the keys "Name 1" to "Name 7"; group g, name n is
// the field 7·g + n. A name is CoilSnake's text for the field's bytes: a
// character c stands for the byte ord(c) + 0x30 (so the space is 0x50), and a
// bracketed pair of hexadecimal digits such as "[C2]" for one byte. A field
// holds at most 6 bytes; trailing 0x00 bytes are padding and are not written.

#include "kestrow/character_substitutions.h"
#include "kestrow/name_table.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrow {

// A YAML file of a project (the names, the character substitutions) that
// cannot be read. what() starts with the file when it is known and always
// with the 1-based line the fault lies on: "names.yml: line 7: ...".
class NamesYamlError : public std::runtime_error {
public:
    NamesYamlError(int line, const std::string& reason) : NamesYamlError({}, line, reason) {}
    NamesYamlError(std::string path, int line, const std::string& reason);
    const std::string& path() const { return path_; }
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    int line_;
    std::string reason_;
};

// The 49 fields, 6 bytes each, in table order, as the whole file. Every
// byte is kept: a byte that is not a printable ASCII character (other than
// "[") once 0x30 is taken off is written as a bracketed code, and a 0x00 with
// non-zero bytes after it as "[00]". Names that YAML 1.1 would read as
// anything but text (Yes, Off, Null, ~, numbers, a leading indicator
// character or space, a trailing space, ...) are quoted. With
// `substitutions`, bytes that one substituted character alone stands for are
// written as that character, even where the game's own letter has the same
// byte (the project writes its own letters), and a character that is
// replaced on reading is never written as itself.
std::string NamesToYaml(const Fields& fields, const CharacterSubstitutions& substitutions = {});

// Reads the whole file and checks all of it before giving anything back:
// exactly the groups 0 to 6, each with exactly "Name 1" to "Name 7" and no key
// twice, every value a text of at most 6 bytes with valid bracketed codes.
// Plain scalars are typed as a YAML 1.1 reader (CoilSnake's PyYAML) types
// them: a plain integer in any of its forms is the decimal text CoilSnake
// writes for it (`010` is "8", `0x1F` "31", `1:30` "90"), and a plain
// boolean, null, float or date (`Yes`, `~`, `1.5`, `2001-12-14`) is refused;
// quoted names and names tagged !!str are their text. The group keys are
// plain integers 0 to 6 in the same forms. A file whose aliases stand for
// many more values than it has bytes is refused. Each name is padded with
// 0x00 to 6 bytes. The file is read as a YAML 1.1 reader (CoilSnake's) reads it;
// see yaml_source.h. Each name's text goes through `substitutions` first.
// Throws NamesYamlError.
Fields ParseNamesYaml(std::string_view yaml, const CharacterSubstitutions& substitutions = {});

} // namespace kestrow
