#pragma once

// Generated dialogue for the dictionary tuner's tests and benchmark: scripts
// in made-up languages whose letters are written as bracketed bytes, the
// way translations spell their own letters, and the split of dialogue into
// runs of text tokens.

#include "test_texts.h"

#include "zumbrel/text_token.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel::testing {

// The runs of text tokens of CCScript dialogue: a character the compiler
// writes as itself and a bracketed group of printed bytes are tokens; line
// breaks, pauses, expressions, groups with a control byte and everything
// else end a run.
inline std::vector<TextRun> TextRunsOf(std::string_view text) {
    std::vector<TextRun> runs(1);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        if (text[i] == '[') {
            const std::size_t close = text.find(']', i);
            length = close == std::string_view::npos ? text.size() - i : close + 1 - i;
        }
        const std::optional<Phrase> token = PhraseOfSpelling(text.substr(i, length));
        if (token && token->size() == 1) {
            runs.back().push_back(token->front());
        } else if (!runs.back().empty()) {
            runs.emplace_back();
        }
        i += length;
    }
    if (runs.back().empty()) {
        runs.pop_back();
    }
    return runs;
}

// A made-up language: its letters (bracketed groups of one or two bytes)
// and its words, the common ones first.
struct MadeUpLanguage {
    std::vector<std::string> letters;
    std::vector<std::string> words;
};

inline MadeUpLanguage MakeLanguage(Rng& rng, bool twoByteLetters, std::size_t wordCount) {
    MadeUpLanguage language;
    for (unsigned b = 0; b < 40; ++b) {
        std::string letter = twoByteLetters ? BracketedCode(0x91 + b / 20, 0xA0 + b % 20)
                                            : BracketedCode(0xA0 + b, 0);
        if (!twoByteLetters) {
            letter.erase(3, 3); // "[A0 00]" -> "[A0]"
        }
        language.letters.push_back(std::move(letter));
    }
    for (std::size_t w = 0; w < wordCount; ++w) {
        std::string word;
        const std::size_t length = 1 + rng.Below(4) + rng.Below(5);
        for (std::size_t k = 0; k < length; ++k) {
            // Some letters are far more common than others.
            word += language.letters[rng.Below(1 + rng.Below(language.letters.size()))];
        }
        language.words.push_back(std::move(word));
    }
    return language;
}

// Dialogue of about `length` source bytes in `language`: lines starting with
// "@", sentences of words picked with a long-tailed frequency, punctuation,
// control codes and line breaks.
inline std::string TranslatedScriptText(Rng& rng, const MadeUpLanguage& language,
                                        std::size_t length) {
    static const char* const controls[] = {"[03]",       "[13]", "[02]", "[10 0F]",
                                           "[1C 02 01]", "/",    "|",    "{name(1)}"};
    const auto word = [&]() -> const std::string& {
        const double u = static_cast<double>(rng.Below(1000000)) / 1e6;
        const auto index =
            static_cast<std::size_t>(std::pow(static_cast<double>(language.words.size()), u) - 1.0);
        return language.words[std::min(index, language.words.size() - 1)];
    };
    std::string text;
    while (text.size() < length) {
        text += '@';
        const std::size_t sentences = 1 + rng.Below(3);
        for (std::size_t s = 0; s < sentences; ++s) {
            const std::size_t count = 2 + rng.Below(9);
            for (std::size_t w = 0; w < count; ++w) {
                text += w > 0 ? (rng.OneIn(12) ? ", " : " ") : "";
                text += word();
                if (rng.OneIn(40)) {
                    text += controls[rng.Below(std::size(controls))];
                }
            }
            text += rng.OneIn(4) ? "..." : rng.OneIn(4) ? "!" : rng.OneIn(5) ? "?" : ".";
            text += s + 1 < sentences ? " " : "";
        }
        text += rng.OneIn(3) ? "[03]\r\n" : "\r\n";
    }
    return text;
}

} // namespace zumbrel::testing
