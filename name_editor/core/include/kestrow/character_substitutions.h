#pragma once

// A CoilSnake project's character substitutions (Fonts/character_substitutions.yml):
// a YAML mapping from one character to the CoilSnake text it stands for,
//
//   'я': '[B0]'
//   'ж': '[B1 B2]'
//
// CoilSnake replaces each such character in the text of its YAML files before
// reading the text as bytes, one substitution after the other in the order
// of the file. Reading names, the same is done here; writing them, a field's
// bytes are written back as the substituted character wherever exactly one
// character stands for them and they would otherwise be a bracketed code.

#include "kestrow/name_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

class CharacterSubstitutions {
public:
    // No substitutions: texts stay as they are.
    CharacterSubstitutions() = default;

    // Reads the file's text. Throws NamesYamlError with the line of a fault:
    // a key that is not one character, a value that is not text, a character
    // given twice, a character that bracketed codes are written with ("[",
    // "]", a hexadecimal digit), or a character that stands for bytes no
    // field can hold (more than six, or text that is no bytes at all).
    static CharacterSubstitutions Parse(std::string_view yaml);

    bool empty() const { return entries_.empty(); }

    // `text` with every substitution made, in the order of the file.
    std::string Apply(std::string_view text) const;

    // Whether `character` (UTF-8) is replaced on reading.
    bool Replaces(std::string_view character) const;

    // The character that alone stands for the longest run of bytes starting
    // at `bytes[0]`, among the `count` given, and how many bytes it stands
    // for; nothing when no character stands for them alone.
    std::optional<std::pair<std::string, std::size_t>> CharacterFor(const std::uint8_t* bytes,
                                                                    std::size_t count) const;

private:
    struct Entry {
        std::string character;
        std::string replacement;
        std::vector<std::uint8_t> bytes; // what the character stands for in the end
        bool alone = true;               // no other character stands for the same bytes
    };
    std::vector<Entry> entries_;
};

} // namespace kestrow
