/*
 * Replaces each seven-character code such as "[16 0A]" with its dictionary phrase and copies every
 * other byte unchanged, including a '[' that starts no known code. CodeAt builds a lookup table
 * from the dictionary once, on its first call. Expand then moves from bracket to bracket, asking
 * CodeAt whether a code starts there.
 */
#include "zumbrel/expand.h"

#include "hex_digit.h"
#include "zumbrel/dictionary.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zumbrel {

namespace {

// Only uppercase hex digits count, so "[16 0a]" is left as typed.
bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The dictionary entry whose code is exactly text[0, 7), if any.
const DictionaryEntry* CodeAt(std::string_view text) {
    static const std::array<std::int16_t, 3 * 256> index = [] {
        std::array<std::int16_t, 3 * 256> table;
        table.fill(-1);
        const auto dictionary = CompressionDictionary();
        for (std::size_t e = 0; e < kDictionarySize; ++e) {
            const std::string_view code = dictionary[e].code;
            const int first = HexValue(code[1]) * 16 + HexValue(code[2]);
            const int second = HexValue(code[4]) * 16 + HexValue(code[5]);
            // The two hex pairs give the slot; for example "[16 0A]" lands at (0x16 - 0x15) * 256
            // + 0x0A = 266.
            table[static_cast<std::size_t>((first - 0x15) * 256 + second)] =
                static_cast<std::int16_t>(e);
        }
        return table;
    }();
    if (text.size() < 7 || text[0] != '[' || text[3] != ' ' || text[6] != ']' ||
        !IsUpperHex(text[1]) || !IsUpperHex(text[2]) || !IsUpperHex(text[4]) ||
        !IsUpperHex(text[5])) {
        return nullptr;
    }
    const int first = HexValue(text[1]) * 16 + HexValue(text[2]);
    const int second = HexValue(text[4]) * 16 + HexValue(text[5]);
    // A first pair outside 0x15..0x17 has no slot in the three-row table, so it is rejected before
    // indexing.
    if (first < 0x15 || first > 0x17) {
        return nullptr;
    }
    const std::int16_t e = index[static_cast<std::size_t>((first - 0x15) * 256 + second)];
    return e < 0 ? nullptr : &CompressionDictionary()[static_cast<std::size_t>(e)];
}

} // namespace

std::string Expand(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t open = text.find('[', p);
        if (open == std::string_view::npos) {
            break;
        }
        out.append(text.substr(p, open - p));
        if (const DictionaryEntry* entry = CodeAt(text.substr(open))) {
            out.append(entry->phrase);
            p = open + 7;
        } else {
            out.push_back('[');
            // Stepping past only the '[' lets a code that starts at the next byte still match, as
            // in "[[16 0A]".
            p = open + 1;
        }
    }
    // Appends what follows the last '[', or the whole text when it holds no '['.
    out.append(text.substr(std::min(p, text.size())));
    return out;
}

} // namespace zumbrel
