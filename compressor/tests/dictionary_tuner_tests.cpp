// The dictionary tuner on generated dialogue: English-like, and two made-up
// languages whose letters are written as bracketed bytes.

#include "test_texts.h"
#include "tuner_texts.h"

#include "zumbrel/dictionary_tuner.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using zumbrel::DictionaryScore;
using zumbrel::Phrase;
using zumbrel::TextRun;
using zumbrel::TextToken;
using zumbrel::TuneDictionary;
using zumbrel::TuningMethod;

namespace {

struct ScriptCase {
    const char* name;
    std::string text;
};

std::vector<ScriptCase> Scripts() {
    std::vector<ScriptCase> scripts;
    {
        zumbrel::testing::Rng rng(1);
        scripts.push_back({"English-like", zumbrel::testing::ScriptLikeText(rng, 40000)});
    }
    {
        zumbrel::testing::Rng rng(2);
        const auto language = zumbrel::testing::MakeLanguage(rng, false, 600);
        scripts.push_back(
            {"one-byte letters", zumbrel::testing::TranslatedScriptText(rng, language, 60000)});
    }
    {
        zumbrel::testing::Rng rng(3);
        const auto language = zumbrel::testing::MakeLanguage(rng, true, 600);
        scripts.push_back(
            {"two-byte letters", zumbrel::testing::TranslatedScriptText(rng, language, 80000)});
    }
    return scripts;
}

// Whether `phrase` occurs, as whole tokens, inside one of the runs.
bool OccursInARun(const std::vector<TextRun>& runs, const Phrase& phrase) {
    return std::any_of(runs.begin(), runs.end(), [&](const TextRun& run) {
        return std::search(run.begin(), run.end(), phrase.begin(), phrase.end()) != run.end();
    });
}

void ExpectValidDictionary(const std::vector<TextRun>& runs, const std::vector<Phrase>& phrases) {
    EXPECT_LE(phrases.size(), zumbrel::kPhraseSlots);
    std::set<std::string> spellings;
    for (const Phrase& phrase : phrases) {
        const std::string spelling = zumbrel::PhraseSpelling(phrase);
        ASSERT_FALSE(phrase.empty());
        EXPECT_LE(phrase.size(), zumbrel::kMaxPhraseTokens) << spelling;
        EXPECT_LE(spelling.size(), zumbrel::kMaxPhraseSpelling) << spelling;
        for (const TextToken& token : phrase) {
            EXPECT_TRUE(zumbrel::IsPhraseToken(token)) << spelling;
        }
        EXPECT_TRUE(spellings.insert(spelling).second) << "twice: " << spelling;
        EXPECT_TRUE(OccursInARun(runs, phrase)) << "in no run: " << spelling;
    }
}

TEST(DictionaryTuner, ChoosesValidPhrasesThatBeatTheGameDictionaryAndTheGreedyBaseline) {
    const std::vector<Phrase> game = zumbrel::GameDictionaryPhrases();
    for (const ScriptCase& script : Scripts()) {
        SCOPED_TRACE(script.name);
        const std::vector<TextRun> runs = zumbrel::testing::TextRunsOf(script.text);
        const auto tuned = TuneDictionary(runs);
        const auto greedy = TuneDictionary(runs, TuningMethod::kStagedGreedy);
        ExpectValidDictionary(runs, tuned.phrases);
        ExpectValidDictionary(runs, greedy.phrases);

        // The reported score is the fewest-bytes parse with the phrases.
        const DictionaryScore rescored = zumbrel::ScoreDictionary(runs, tuned.phrases);
        EXPECT_EQ(tuned.score.dialogueBytes, rescored.dialogueBytes);
        EXPECT_EQ(tuned.score.dictionaryBytes, rescored.dictionaryBytes);

        const DictionaryScore gameScore = zumbrel::ScoreDictionary(runs, game);
        const DictionaryScore plain = zumbrel::ScoreDictionary(runs, {});
        EXPECT_FALSE(tuned.isGameDictionary);
        EXPECT_LT(tuned.score.Total(), gameScore.Total());
        EXPECT_LT(tuned.score.Total(), greedy.score.Total());
        EXPECT_LT(greedy.score.Total(), plain.Total());
    }
}

// The progress report goes from 0 to 1 and never back, says what is being
// done, is called often enough to be seen moving but not for every step,
// and changes nothing in the result.
TEST(DictionaryTuner, ReportsProgressThatOnlyGoesForward) {
    const std::vector<TextRun> runs = zumbrel::testing::TextRunsOf(Scripts().front().text);
    for (const TuningMethod method : {TuningMethod::kTuned, TuningMethod::kStagedGreedy}) {
        SCOPED_TRACE(static_cast<int>(method));
        std::vector<std::pair<double, std::string>> reports;
        const auto tuned = TuneDictionary(runs, method, [&](double done, std::string_view doing) {
            reports.emplace_back(done, doing);
        });
        EXPECT_EQ(tuned.phrases, TuneDictionary(runs, method).phrases);
        ASSERT_GE(reports.size(), 20u);
        EXPECT_LE(reports.size(), 5000u);
        EXPECT_EQ(reports.front().first, 0.0);
        EXPECT_EQ(reports.back().first, 1.0);
        for (std::size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GE(reports[i].first, reports[i - 1].first)
                << reports[i - 1].second << " -> " << reports[i].second;
            EXPECT_LE(reports[i].first, 1.0);
        }
        EXPECT_TRUE(std::all_of(reports.begin(), reports.end(),
                                [](const auto& report) { return !report.second.empty(); }));
        const auto choosing = std::count_if(reports.begin(), reports.end(), [](const auto& r) {
            return r.second.rfind("choosing phrases (", 0) == 0;
        });
        EXPECT_GE(choosing, 100);
        // The stages in their order.
        const auto first = [&](const std::string& doing) {
            return std::find_if(reports.begin(), reports.end(),
                                [&](const auto& r) { return r.second.rfind(doing, 0) == 0; });
        };
        EXPECT_LT(first("finding repeated phrases of "), first("choosing phrases ("));
        EXPECT_LT(first("choosing phrases ("), first("counting the bytes of the dialogue ("));
        EXPECT_NE(first("counting the bytes of the dialogue ("), reports.end());
    }
}

// Dialogue that is nothing but the game's phrases: the game's dictionary
// serves it well, and the tuner must do at least as well.
TEST(DictionaryTuner, NeverDoesWorseThanTheGameDictionaryWhereItsPhrasesServe) {
    const std::vector<Phrase> game = zumbrel::GameDictionaryPhrases();
    zumbrel::testing::Rng rng(4);
    for (const std::size_t repeats : {1, 3, 12}) {
        SCOPED_TRACE(repeats);
        std::vector<TextRun> runs;
        for (std::size_t r = 0; r < repeats; ++r) {
            for (const Phrase& phrase : game) {
                runs.push_back(phrase);
                if (rng.OneIn(2)) {
                    const Phrase& other = game[rng.Below(game.size())];
                    runs.back().insert(runs.back().end(), other.begin(), other.end());
                }
            }
        }
        const auto tuned = TuneDictionary(runs);
        ExpectValidDictionary(runs, tuned.phrases);
        EXPECT_LE(tuned.score.Total(), zumbrel::ScoreDictionary(runs, game).Total());
    }
    // Where nothing repeats, no phrase pays for itself: the game's phrases
    // come back, so that there is a dictionary to write.
    const std::vector<TextRun> single = {*zumbrel::PhraseOfSpelling("Just once.")};
    const auto tuned = TuneDictionary(single);
    EXPECT_TRUE(tuned.isGameDictionary);
    EXPECT_EQ(tuned.phrases, game);
}

TEST(DictionaryTuner, NoPhraseHoldsABarrierOrReachesAcrossARun) {
    const auto characters = [](const std::string& text) {
        return *zumbrel::PhraseOfSpelling(text);
    };
    // Tokens the game does not print as text, given as tokens all the same:
    // they count their bytes but never stand in a phrase.
    const TextToken control{"[02]", std::string(1, '\x02')};
    const TextToken dictionaryCode{"[15 01]", std::string("\x15\x01", 2)};
    const TextToken unknown{"\xC3\xA9", "\xC3\xA9"};
    std::vector<TextRun> runs;
    for (int i = 0; i < 60; ++i) {
        TextRun run = characters("Hello there");
        run.push_back(control);
        const Phrase tail = characters("friend of mine");
        run.insert(run.end(), tail.begin(), tail.end());
        run.push_back(i % 2 == 0 ? dictionaryCode : unknown);
        runs.push_back(run);
        runs.push_back(characters("Good bye"));
    }
    const auto tuned = TuneDictionary(runs);
    ExpectValidDictionary(runs, tuned.phrases);
    EXPECT_FALSE(tuned.phrases.empty());
    const std::set<std::string> barriers = {"[02]", "[15 01]", "\xC3\xA9"};
    for (const Phrase& phrase : tuned.phrases) {
        for (const TextToken& token : phrase) {
            EXPECT_EQ(barriers.count(token.spelling), 0u) << zumbrel::PhraseSpelling(phrase);
        }
    }
    // The barriers' bytes are counted, once each, whatever the dictionary.
    const std::size_t barrierBytes = 60 * 1 + 30 * 2 + 30 * 2;
    EXPECT_EQ(zumbrel::ScoreDictionary(runs, {}).dialogueBytes, barrierBytes + 60 * (11 + 14 + 8));
}

// Long phrases of many distinct bytes need more automaton states than the
// table-order engine has (4,096); the fewest-bytes engine, the one a tuned
// dictionary is used with, takes a full set of them, so none is cut.
TEST(DictionaryTuner, KeepsOnlyPhrasesThatTheCompressorsTake) {
    zumbrel::testing::Rng rng(7);
    std::vector<Phrase> phrases;
    while (phrases.size() < zumbrel::kPhraseSlots) {
        std::string spelling;
        for (int k = 0; k < 4; ++k) {
            spelling += zumbrel::testing::BracketedCode(0x40 + rng.Below(0xBF), 0).erase(3, 3);
        }
        phrases.push_back(zumbrel::PhraseOfSpelling(spelling).value());
    }
    const auto dictionary = [](std::span<const Phrase> set) {
        std::vector<zumbrel::PhraseEntry> entries;
        for (std::size_t i = 0; i < set.size(); ++i) {
            entries.push_back(
                {static_cast<std::uint16_t>(0x1500 + i), zumbrel::PhraseSpelling(set[i])});
        }
        return zumbrel::PhraseDictionary(std::move(entries));
    };
    const zumbrel::PhraseDictionary full = dictionary(phrases);
    EXPECT_FALSE(full.HasTableOrder());
    EXPECT_EQ(zumbrel::CompressOptimal(zumbrel::PhraseSpelling(phrases.back()), full), "[17 FF]");
    const std::vector<Phrase> fitting = zumbrel::PhrasesThatFit(phrases);
    EXPECT_EQ(fitting, phrases);

    // The tuner's own result on dialogue made of these phrases fits too.
    std::vector<TextRun> runs;
    for (int repeat = 0; repeat < 4; ++repeat) {
        for (const Phrase& phrase : phrases) {
            runs.push_back(phrase);
        }
    }
    EXPECT_NO_THROW(dictionary(TuneDictionary(runs).phrases));
}

TEST(TextToken, OnlyPrintedCharactersAndBytesStandInPhrases) {
    const struct {
        TextToken token;
        bool accepted;
    } cases[] = {
        {{"a", "\x91"}, true},
        {{"@", "\x70"}, true},
        {{" ", "\x50"}, true},
        {{"[91 A3]", "\x91\xA3"}, true},
        {{"[91 a3]", "\x91\xA3"}, true},
        {{"[20]", "\x20"}, true},
        {{"a", "\x92"}, false},           // bytes that are not what the spelling makes
        {{"[1F]", "\x1F"}, false},        // a control code
        {{"[16 20]", "\x16\x20"}, false}, // a dictionary code
        {{"[91 00]", std::string("\x91\x00", 2)}, false},
        {{"/", "\x5F"}, false}, // a pause, in CCScript
        {{"|", "\xAC"}, false},
        {{"\"", "\x52"}, false},
        {{"{", "\xAB"}, false},
        {{"[91A3]", "\x91\xA3"}, false},
        {{"", ""}, false},
        {{"\xC3\xA9", "\xC3\xA9"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zumbrel::IsPhraseToken(c.token), c.accepted)
            << zumbrel::testing::Visible(c.token.spelling);
    }
    const auto phrase = zumbrel::PhraseOfSpelling("@Hi[91 A3]!");
    ASSERT_TRUE(phrase);
    EXPECT_EQ(phrase->size(), 5u);
    EXPECT_EQ(zumbrel::PhraseBytes(*phrase), "\x70\x78\x99\x91\xA3\x51");
    for (const char* bad : {"", "a/b", "[02]x", "[91", "a\"", "[15 01]"}) {
        EXPECT_FALSE(zumbrel::PhraseOfSpelling(bad)) << bad;
    }
}

} // namespace
