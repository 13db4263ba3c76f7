#pragma once

#include "hex_digit.h"

#include <cstddef>
#include <string_view>

namespace zumbrel {

// Length of the bracketed group that `text` starts with ("[", hexadecimal
// pairs of either case separated by single spaces, "]"), or 0 when it starts
// with none. `pairs`, when given, receives the number of pairs: the group's
// bytes in the game.
inline std::size_t BracketedGroupAt(std::string_view text, std::size_t* pairs = nullptr) {
    if (text.empty() || text[0] != '[') {
        return 0;
    }
    std::size_t count = 0;
    std::size_t i = 1;
    while (i + 2 < text.size() && HexValue(text[i]) >= 0 && HexValue(text[i + 1]) >= 0) {
        ++count;
        i += 2;
        if (text[i] == ']') {
            if (pairs != nullptr) {
                *pairs = count;
            }
            return i + 1;
        }
        if (text[i] != ' ') {
            return 0;
        }
        ++i;
    }
    return 0;
}

} // namespace zumbrel
