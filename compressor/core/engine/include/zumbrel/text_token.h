#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// One printed unit of dialogue: how CCScript spells it (one character such
// as "a", or a bracketed group of printed bytes such as "[91 A3]") and the
// bytes the game prints for it. Phrases match by spelling, at token bounds.
struct TextToken {
    std::string spelling;
    std::string bytes;

    friend bool operator==(const TextToken&, const TextToken&) = default;
};

// A stretch of dialogue text between two barriers (control codes, pauses,
// expressions, the ends of strings): no phrase reaches across its ends.
using TextRun = std::vector<TextToken>;

// A dictionary phrase: a non-empty sequence of whole tokens.
using Phrase = std::vector<TextToken>;

// The game byte that the CCScript compiler writes for a character: its code
// plus 0x30.
inline constexpr unsigned kCharacterOffset = 0x30;

// Whether a token may stand in a dictionary phrase: its spelling is a
// character the compiler writes as itself (not one of " [ ] { } / | \) or a
// bracketed group, its bytes are what the compiler makes of that spelling,
// and every byte is one the game prints (0x20 and up: no control code and
// none of the dictionary's own codes 0x15-0x17).
bool IsPhraseToken(const TextToken& token);

// The phrase that `spelling` writes, split into tokens, or nothing when the
// spelling is not a sequence of tokens that IsPhraseToken() accepts.
std::optional<Phrase> PhraseOfSpelling(std::string_view spelling);

std::string PhraseSpelling(const Phrase& phrase);
std::string PhraseBytes(const Phrase& phrase);
std::size_t PhraseByteCount(const Phrase& phrase);

} // namespace zumbrel
