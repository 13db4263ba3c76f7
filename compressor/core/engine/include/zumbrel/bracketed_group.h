#pragma once

#include "zumbrel/hex_digit.h"

#include <cstddef>
#include <string_view>

namespace zumbrel {

// Spaces, tabs and line feeds may stand anywhere between the bytes of a
// bracketed group: the CCScript compiler skips them there.
inline bool IsGroupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Length of the bracketed group that `text` starts with, read as the
// CCScript compiler reads one inside a string: "[", one or more bytes, each
// two hexadecimal digits of either case, with any number of spaces, tabs and
// line feeds before, between and after them (or none: "[1501]" is two
// bytes), then "]". 0 when `text` starts with none, also where the compiler
// would only warn ("[1]", "[15 0]", "[15 xy]", a carriage return) or would
// read an expression ("[1C {x}]"): such text is not taken for a code.
//
// `bytes`, when given, receives the number of bytes the group stands for in
// the game, and `firstTwo` (when given and there are at least two bytes) the
// first two as first << 8 | second.
inline std::size_t BracketedGroupAt(std::string_view text, std::size_t* bytes = nullptr,
                                    unsigned* firstTwo = nullptr) {
    if (text.empty() || text[0] != '[') {
        return 0;
    }
    std::size_t count = 0;
    unsigned leading = 0;
    for (std::size_t i = 1; i < text.size();) {
        const char c = text[i];
        if (c == ']') {
            if (count == 0) {
                return 0;
            }
            if (bytes != nullptr) {
                *bytes = count;
            }
            if (firstTwo != nullptr && count >= 2) {
                *firstTwo = leading;
            }
            return i + 1;
        }
        if (IsGroupSpace(c)) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || HexValue(c) < 0 || HexValue(text[i + 1]) < 0) {
            return 0;
        }
        if (count < 2) {
            leading =
                leading << 8 | static_cast<unsigned>(HexValue(c) * 16 + HexValue(text[i + 1]));
        }
        ++count;
        i += 2;
    }
    return 0;
}

// The end of the bracketed group that the position `at` falls inside, for a
// group that starts at or after `from`; `at` itself when it falls inside
// none. Text may be cut at the result without splitting a typed code.
inline std::size_t PastGroupAround(std::string_view text, std::size_t from, std::size_t at) {
    std::size_t open = at;
    while (open > from && (HexValue(text[open - 1]) >= 0 || IsGroupSpace(text[open - 1]))) {
        --open;
    }
    if (open == from || text[open - 1] != '[') {
        return at;
    }
    const std::size_t length = BracketedGroupAt(text.substr(open - 1));
    return open - 1 + length > at ? open - 1 + length : at;
}

} // namespace zumbrel
