/*
 * Finds which compression dictionary entry a bracketed two-byte code at the front of the text
 * names, using an index built once from the dictionary and addressed by the code less 0x1500.
 */
#include "zumbrel/dictionary_code.h"

#include "zumbrel/bracketed_group.h"

#include <array>
#include <cstdint>

namespace zumbrel {

const DictionaryEntry* DictionaryCodeAt(std::string_view text, std::size_t* length) {
    // Entry by code, for the first bytes 0x15 to 0x17.
    static const std::array<std::int16_t, 3 * 256> index = [] {
        std::array<std::int16_t, 3 * 256> table;
        table.fill(-1);
        const auto dictionary = CompressionDictionary();
        for (std::size_t e = 0; e < kDictionarySize; ++e) {
            std::size_t bytes = 0;
            unsigned code = 0;
            BracketedGroupAt(dictionary[e].code, &bytes, &code);
            // A later entry with the same code overwrites an earlier one here.
            table[code - 0x1500] = static_cast<std::int16_t>(e);
        }
        return table;
    }();
    std::size_t bytes = 0;
    unsigned code = 0;
    const std::size_t spelled = BracketedGroupAt(text, &bytes, &code);
    // Only a two-byte group from 0x1500 to 0x17FF can be indexed; a code of 0x1501 reads slot 1.
    if (spelled == 0 || bytes != 2 || code < 0x1500 || code > 0x17FF) {
        return nullptr;
    }
    const std::int16_t e = index[code - 0x1500];
    if (e < 0) {
        return nullptr;
    }
    // The spelled length is optional and is written only on a match.
    if (length != nullptr) {
        *length = spelled;
    }
    return &CompressionDictionary()[static_cast<std::size_t>(e)];
}

} // namespace zumbrel
