/*
 * Converts between the source spelling of a phrase and the game bytes it stands for, token by
 * token. A token is one plain printable character, whose byte is its code plus kCharacterOffset,
 * or a bracketed group of hexadecimal pairs whose bytes are all 0x20 or above. PhraseOfSpelling
 * splits a spelling into tokens and refuses it if any token fails IsPhraseToken. The other
 * functions join a phrase's spellings or bytes, or count its bytes.
 */
#include "zumbrel/text_token.h"

#include "zumbrel/bracketed_group.h"
#include "zumbrel/hex_digit.h"

namespace zumbrel {
namespace {

// Besides the characters a CCScript string reserves, '[' and ']' are here, so that a bracket
// stands only as part of a group.
constexpr std::string_view kReservedCharacters = "\"[]{}/|\\";

bool IsPlainCharacter(char c) {
    return c >= 0x20 && c <= 0x7E && kReservedCharacters.find(c) == std::string_view::npos;
}

// The bytes of the bracketed group that is the whole of `spelling`, or
// nothing.
std::optional<std::string> GroupBytes(std::string_view spelling) {
    // The group must be the whole spelling: "[41 42]x" gives nothing.
    if (BracketedGroupAt(spelling) != spelling.size()) {
        return std::nullopt;
    }
    std::string bytes;
    // Pairs start at 1, 4, 7 and so on, and the loop stops before the closing ']': "[41 42]" gives
    // the bytes 0x41 and 0x42.
    for (std::size_t i = 1; i + 1 < spelling.size(); i += 3) {
        bytes += static_cast<char>(HexValue(spelling[i]) * 16 + HexValue(spelling[i + 1]));
    }
    return bytes;
}

bool AllPrinted(std::string_view bytes) {
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) < 0x20) {
            return false;
        }
    }
    // A group without bytes is refused.
    return !bytes.empty();
}

} // namespace

bool IsPhraseToken(const TextToken& token) {
    if (token.spelling.size() == 1) {
        const char c = token.spelling[0];
        // The bytes must agree with the spelling, so a token whose bytes were set apart from its
        // spelling is refused.
        return IsPlainCharacter(c) && token.bytes.size() == 1 &&
               static_cast<unsigned char>(token.bytes[0]) ==
                   static_cast<unsigned char>(c) + kCharacterOffset;
    }
    const std::optional<std::string> bytes = GroupBytes(token.spelling);
    return bytes && *bytes == token.bytes && AllPrinted(token.bytes);
}

std::optional<Phrase> PhraseOfSpelling(std::string_view spelling) {
    Phrase phrase;
    std::size_t i = 0;
    while (i < spelling.size()) {
        TextToken token;
        if (spelling[i] == '[') {
            const std::size_t length = BracketedGroupAt(spelling.substr(i));
            if (length == 0) {
                return std::nullopt;
            }
            token.spelling = std::string(spelling.substr(i, length));
            // Should GroupBytes give nothing, the empty bytes make IsPhraseToken refuse the token.
            token.bytes = GroupBytes(token.spelling).value_or(std::string());
            i += length;
        } else {
            token.spelling = std::string(1, spelling[i]);
            token.bytes = std::string(
                1, static_cast<char>(static_cast<unsigned char>(spelling[i]) + kCharacterOffset));
            ++i;
        }
        if (!IsPhraseToken(token)) {
            return std::nullopt;
        }
        phrase.push_back(std::move(token));
    }
    // An empty spelling gives no phrase.
    if (phrase.empty()) {
        return std::nullopt;
    }
    return phrase;
}

std::string PhraseSpelling(const Phrase& phrase) {
    std::string out;
    for (const TextToken& token : phrase) {
        out += token.spelling;
    }
    return out;
}

std::string PhraseBytes(const Phrase& phrase) {
    std::string out;
    for (const TextToken& token : phrase) {
        out += token.bytes;
    }
    return out;
}

std::size_t PhraseByteCount(const Phrase& phrase) {
    std::size_t count = 0;
    for (const TextToken& token : phrase) {
        count += token.bytes.size();
    }
    return count;
}

} // namespace zumbrel
