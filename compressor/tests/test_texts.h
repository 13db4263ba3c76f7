#pragma once

// Seeded generators of script texts for the compressor's tests and benchmark.
// The same seed gives the same text on every platform.

#include "zumbrel/dictionary.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zumbrel::testing {

// splitmix64: small, fast, and the same on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform enough in [0, n) for test data.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

// Shows control and non-ASCII bytes as \xHH so that a failing comparison can
// be read.
inline std::string Visible(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '\\') {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The seven-character bracketed code of two bytes, in uppercase hexadecimal.
inline std::string BracketedCode(unsigned first, unsigned second) {
    static const char digits[] = "0123456789ABCDEF";
    return {'[', digits[first >> 4],  digits[first & 15],
            ' ', digits[second >> 4], digits[second & 15],
            ']'};
}

inline std::string_view RandomPhrase(Rng& rng) {
    return CompressionDictionary()[rng.Below(kDictionarySize)].phrase;
}

inline std::string HexPair(Rng& rng, bool lower) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    const std::size_t value = rng.Below(256);
    return {digits[value >> 4], digits[value & 15]};
}

// A piece that holds no byte outside the phrases' characters: a phrase, a cut
// phrase, dots, spaces or a word.
inline std::string UnbrokenPiece(Rng& rng) {
    static const char* const words[] = {"the",    "you",    "ing", "and",    "Onett", "Ness", "PSI",
                                        "monkey", "that's", "I'm", "Giygas", "here",  "ye"};
    switch (rng.Below(6)) {
    case 0:
    case 1:
        return std::string(RandomPhrase(rng));
    case 2: {
        const std::string_view phrase = RandomPhrase(rng);
        const std::size_t from = rng.Below(phrase.size());
        return std::string(phrase.substr(from, 1 + rng.Below(phrase.size() - from)));
    }
    case 3:
        return std::string(1 + rng.Below(8), '.');
    case 4:
        return std::string(1 + rng.Below(18), ' ');
    default:
        return words[rng.Below(std::size(words))];
    }
}

// Text of about `length` bytes mixing unbroken pieces with everything that
// breaks them: typed codes in both cases, line breaks of every kind,
// non-ASCII text and bytes that are not UTF-8 at all.
inline std::string MixedText(Rng& rng, std::size_t length) {
    static const char* const breakers[] = {"\r\n",
                                           "\n",
                                           "\r",
                                           "\xC3\xA9",
                                           "\xE6\x97\xA5\xE6\x9C\xAC",
                                           "\xFF",
                                           "\xC3",
                                           "\x80",
                                           "\xF0\x9F\x8E\xB5",
                                           "7",
                                           "\"",
                                           ";",
                                           "\t",
                                           "Zorb",
                                           "[",
                                           "]",
                                           "[15",
                                           "\xC3\xA9t\xC3\xA9 "};
    std::string text;
    while (text.size() < length) {
        const std::size_t kind = rng.Below(10);
        if (kind < 6) {
            text += UnbrokenPiece(rng);
        } else if (kind < 8) {
            const bool lower = rng.OneIn(3);
            text += '[';
            text += rng.OneIn(2) ? std::string("15") : HexPair(rng, lower);
            text += ' ';
            text += HexPair(rng, lower);
            text += ']';
        } else {
            text += breakers[rng.Below(std::size(breakers))];
        }
    }
    return text;
}

// Script-like text of about `length` bytes: dialogue lines starting with "@",
// English-like sentences built from dictionary phrases and common words,
// bracketed control codes and CR LF line breaks.
inline std::string ScriptLikeText(Rng& rng, std::size_t length) {
    static const char* const words[] = {
        "the",      "you",     "I",      "a",      "to",     "it",        "is",        "and",
        "of",       "that",    "this",   "Ness",   "Paula",  "Jeff",      "Poo",       "King",
        "Onett",    "Twoson",  "Threed", "money",  "monkey", "something", "really",    "going",
        "think",    "know",    "want",   "here",   "there",  "town",      "friend",    "strange",
        "attack",   "power",   "PSI",    "Giygas", "Brick",  "Road",      "hamburger", "Mr.",
        "Saturn",   "zombies", "carry",  "item",   "equip",  "please",    "thank",     "wonder",
        "anything", "someone", "return", "pretty", "better", "buy"};
    static const char* const controls[] = {
        "[03]",       "[13]",       "[02]",       "[10 0F]",
        "[1C 02 01]", "[1C 05 21]", "[1F 02 73]", "[06 6B 00 5A 0C C6 00]",
        "[18 01 01]", "[19 02]"};
    std::string text;
    while (text.size() < length) {
        text += '@';
        const std::size_t sentences = 1 + rng.Below(3);
        for (std::size_t s = 0; s < sentences; ++s) {
            const std::size_t count = 3 + rng.Below(10);
            for (std::size_t w = 0; w < count; ++w) {
                if (w > 0) {
                    text += ' ';
                }
                if (rng.OneIn(3)) {
                    std::string_view phrase = RandomPhrase(rng);
                    while (!phrase.empty() && phrase.front() == ' ') {
                        phrase.remove_prefix(1);
                    }
                    while (!phrase.empty() && phrase.back() == ' ') {
                        phrase.remove_suffix(1);
                    }
                    text += phrase;
                } else {
                    std::string word = words[rng.Below(std::size(words))];
                    if (w == 0 && word[0] >= 'a' && word[0] <= 'z') {
                        word[0] = static_cast<char>(word[0] - 'a' + 'A');
                    }
                    text += word;
                }
            }
            text += rng.OneIn(4) ? "..." : rng.OneIn(5) ? "!" : rng.OneIn(6) ? "?" : ".";
            text += s + 1 < sentences ? (rng.OneIn(2) ? "  " : " ") : "";
        }
        if (rng.OneIn(2)) {
            text += controls[rng.Below(std::size(controls))];
        }
        text += rng.OneIn(3) ? "[03]\r\n" : "\r\n";
        if (rng.OneIn(8)) {
            text += "[02]\r\n";
        }
    }
    return text;
}

} // namespace zumbrel::testing
