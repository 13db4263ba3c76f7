#pragma once

#include "zumbrel/phrase_dictionary.h"
#include "zumbrel/text_token.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace zumbrel {

// The game expands the codes [15 00]..[17 FF] through a table of 768
// pointers; phrase i of a tuned dictionary takes code [15+i/256, i%256].
inline constexpr std::size_t kPhraseSlots = 768;
// The game's own area for the phrases and their terminators, at $C8BC2D.
inline constexpr std::size_t kPhraseAreaBytes = 4544;
// The longest phrase the tuner chooses, in tokens.
inline constexpr std::size_t kMaxPhraseTokens = 32;
// The shortest and longest phrase, in characters of its spelling: what the
// fewest-bytes automaton takes for one phrase (a tuned dictionary is used
// with fewest-bytes compression only).
inline constexpr std::size_t kMinPhraseSpelling = PhraseDictionary::kMinPhraseLength;
inline constexpr std::size_t kMaxPhraseSpelling = PhraseDictionary::kMaxPhraseLength;

// Compiled size of dialogue with a dictionary: the dialogue in the fewest
// game bytes (a token costs its bytes, a dictionary code two) and the
// dictionary's own bytes (each phrase with its zero terminator). The pointer
// table is the same 768 x 4 bytes for every dictionary and is not counted.
struct DictionaryScore {
    std::size_t dialogueBytes = 0;
    std::size_t dictionaryBytes = 0;

    std::size_t Total() const { return dialogueBytes + dictionaryBytes; }
};

DictionaryScore ScoreDictionary(std::span<const TextRun> runs, std::span<const Phrase> phrases);

// The game's 765 phrases, in code order, as phrases of characters.
std::vector<Phrase> GameDictionaryPhrases();

enum class TuningMethod {
    // Candidates chosen one at a time by their gain against the fewest-bytes
    // parse with the phrases chosen so far, then pruned and refilled; never
    // worse than the game's dictionary.
    kTuned,
    // The staged greedy baseline: longest useful substrings first, their
    // counts recomputed after each pick, then shorter ones.
    kStagedGreedy,
};

struct TunedDictionary {
    // At most kPhraseSlots phrases, the most useful first.
    std::vector<Phrase> phrases;
    DictionaryScore score;
    // True when the game's own phrases served better than the chosen set, or
    // no phrase paid for its bytes, and the game's were returned instead (so
    // that there is always a dictionary to write).
    bool isGameDictionary = false;
};

// The first phrases of `phrases` (given the most useful first), as many as
// make one PhraseDictionary. The fewest-bytes automaton holds the states of
// a full set of the longest phrases, so today every set of valid phrases
// fits; this stays the one place that would cut a set if a limit returned.
std::vector<Phrase> PhrasesThatFit(std::vector<Phrase> phrases);

// Chooses phrases for `runs` that make dialogue plus dictionary as small as
// the method finds. Tokens that IsPhraseToken() refuses count their bytes
// but never stand in a phrase. Every phrase is a sequence of whole tokens
// that occurs in the runs, never reaches across a run's end, and is spelt in
// at most kMaxPhraseSpelling characters; the set fits PhrasesThatFit().
//
// `progress`, when given, is told now and then how far the work has come:
// the part of it done (from 0 to 1, never going back) and what is being done
// ("choosing phrases (312 of 768)"). It is called a few hundred times in
// all, from the calling thread.
using TuningProgress = std::function<void(double done, std::string_view doing)>;

TunedDictionary TuneDictionary(std::span<const TextRun> runs,
                               TuningMethod method = TuningMethod::kTuned,
                               const TuningProgress& progress = {});

} // namespace zumbrel
