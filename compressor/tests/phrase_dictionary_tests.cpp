// Dictionaries given at run time: what is refused, and both compressors and
// the expansion on phrases that hold bracketed groups, against the slow
// reference and an exhaustive search over tokens.

#include "reference.h"
#include "test_texts.h"

#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

using zumbrel::Compress;
using zumbrel::CompressOptimal;
using zumbrel::DictionaryError;
using zumbrel::Expand;
using zumbrel::GameByteCount;
using zumbrel::PhraseDictionary;
using zumbrel::PhraseEntry;
using zumbrel::testing::Rng;
using zumbrel::testing::Visible;

namespace {

// Each case must throw DictionaryError, and the message must contain the expected text. The cases
// show that codes outside 0x1500 to 0x17FF are refused, as are a repeated code, phrases shorter
// than 3 or longer than 64 bytes, unmatched or malformed brackets, groups that hold control code
// bytes 15 or 1C, and characters such as "/", "{" and a line break.
TEST(PhraseDictionary, RefusesWhatCannotBeUsedAndNamesTheEntry) {
    struct Case {
        std::vector<PhraseEntry> entries;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{0x1500, "abc"}, {0x1800, "def"}}, "entry 2: the code [18 00] is not one of"},
        {{{0x14FF, "abc"}}, "entry 1: the code [14 FF]"},
        {{{0x1501, "abc"}, {0x1501, "def"}},
         "entry 2: the code [15 01] is already that of entry 1"},
        {{{0x1501, "ab"}}, "entry 1: the phrase \"ab\" is 2 bytes long"},
        {{{0x1501, std::string(65, 'a')}}, "is 65 bytes long; a phrase takes 3 to 64"},
        {{{0x1501, "ab[91"}}, "a \"[\" that opens no group"},
        {{{0x1501, "ab[9]"}}, "a \"[\" that opens no group"},
        {{{0x1501, "a]bc"}}, "a \"]\" outside a bracketed group"},
        {{{0x1501, "a[15 01]"}}, "holds the control code byte 15"},
        {{{0x1501, "[91 1C]"}}, "holds the control code byte 1C"},
        {{{0x1501, "ab/c"}}, "entry 1: the phrase \"ab/c\" holds a character that is no text"},
        {{{0x1501, "ab{c}"}}, "holds a character that is no text"},
        {{{0x1501, "ab\nc"}}, "holds a character that is no text"},
    };
    for (const Case& c : cases) {
        try {
            PhraseDictionary dictionary(c.entries);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const DictionaryError& error) {
            // A substring match, so each case needs only the distinctive part of the message, such
            // as the entry number and the reason.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }

    // Builds 0x301 entries, codes 0x1500 through 0x1800, all with the same phrase; the constructor
    // must refuse the set as a whole.
    std::vector<PhraseEntry> tooMany;
    for (unsigned code = 0x1500; code <= 0x1800; ++code) {
        tooMany.push_back({static_cast<std::uint16_t>(code), "abc"});
    }
    EXPECT_THROW(PhraseDictionary{tooMany}, DictionaryError);
}

TEST(PhraseDictionary, FindsEntriesByCode) {
    const PhraseDictionary dictionary({{0x1700, "x[91 A3]"}, {0x15FF, " the "}});
    ASSERT_NE(dictionary.Find(0x1700), nullptr);
    EXPECT_EQ(dictionary.Find(0x1700)->phrase, "x[91 A3]");
    // Find returns null for a code the dictionary does not hold, and also for 0x1800, which lies
    // outside the code range.
    EXPECT_EQ(dictionary.Find(0x1501), nullptr);
    EXPECT_EQ(dictionary.Find(0x1800), nullptr);
    EXPECT_EQ(PhraseDictionary::Game().Entries().size(), zumbrel::kDictionarySize);

    // With no entries, none of the three calls changes the text, and a typed "[15 01]" stays
    // literal. Under the game's dictionary, the same code stands for " in the ".
    const PhraseDictionary empty({});
    const std::string text = " in the [15 01]\n";
    EXPECT_EQ(Compress(text, empty), text);
    EXPECT_EQ(CompressOptimal(text, empty), text);
    EXPECT_EQ(Expand(text, empty), text);
    EXPECT_EQ(PhraseDictionary::Game().Find(0x1501)->phrase, " in the ");
}

// Phrases match by spelling at token boundaries, never inside a group.
TEST(PhraseDictionary, WorkedExamples) {
    // Phrases that hold groups, and phrases that spell hex pairs outside a group, such as "A3 5"
    // and "99 bottles".
    const PhraseDictionary dictionary({
        {0x1500, "A3 5"},
        {0x1501, "x[91 A3]"},
        {0x1502, "[91]ab"},
        {0x1503, "ab[91][91]"},
        {0x1504, "99 bottles"},
    });
    struct Example {
        std::string text;
        std::string table;
        std::string fewest;
    };
    // "[91 A3 55]" holds the spelling "A3 5" and "[91 ab]" holds "ab", but both are one group, so
    // nothing inside them matches. In "[91]ab[91][91]", table order takes entry 0x1502 at the
    // start and leaves "[91][91]", costing 2+1+1 = 4 game bytes. The fewest-bytes engine keeps
    // "[91]" and takes 0x1503, costing 1+2 = 3.
    const std::vector<Example> examples = {
        {"[91 A3 55]", "[91 A3 55]", "[91 A3 55]"},
        {"A3 5 and [91 A3 55]", "[15 00] and [91 A3 55]", "[15 00] and [91 A3 55]"},
        {"yx[91 A3]x[91 A3 55]", "y[15 01]x[91 A3 55]", "y[15 01]x[91 A3 55]"},
        // Table order takes the earlier entry; the fewest bytes the longer.
        {"[91]ab[91][91]", "[15 02][91][91]", "[91][15 03]"},
        {"[91 ab]", "[91 ab]", "[91 ab]"},
        {"[99 99 99]99 bottles", "[99 99 99][15 04]", "[99 99 99][15 04]"},
    };
    // Both results must match the expected strings and expand back to the input.
    for (const Example& e : examples) {
        EXPECT_EQ(Compress(e.text, dictionary), e.table) << e.text;
        EXPECT_EQ(CompressOptimal(e.text, dictionary), e.fewest) << e.text;
        EXPECT_EQ(Expand(e.table, dictionary), e.text);
        EXPECT_EQ(Expand(e.fewest, dictionary), e.text);
    }
}

// Tokens for generated texts and phrases: characters, groups of printable
// bytes, and (only in texts) groups that hold control codes. A "[" stands
// only at the start of a group, so that every reader of groups agrees on
// where they are.
const char* const kTextTokens[] = {"a",       "b",       " ",  "9",    "x",   "[91]", "[91 A3]",
                                   "[A3 91]", "[1C 91]", "\n", "A3 9", "1 A", "]",    "[15 00]"};
// Phrase tokens leave out the line break, the lone "]", control-code groups and "[15 00]", which
// the dictionary would refuse in a phrase.
const char* const kPhraseTokens[] = {"a", "b", " ", "9", "x", "[91]", "[91 A3]", "[A3 91]", "A"};

std::string TextOfTokens(Rng& rng, std::size_t tokens) {
    std::string text;
    for (std::size_t k = 0; k < tokens; ++k) {
        text += kTextTokens[rng.Below(std::size(kTextTokens))];
    }
    return text;
}

// Makes 1 to 12 entries. Each phrase joins tokens until it reaches at least 3 bytes, and each code
// is drawn from 0x1500 to 0x17FF. A repeated code is dropped and drawn again, so the loop runs
// until `count` distinct codes are held.
PhraseDictionary RandomDictionary(Rng& rng) {
    std::vector<PhraseEntry> entries;
    std::set<std::uint16_t> used;
    const std::size_t count = 1 + rng.Below(12);
    while (entries.size() < count) {
        std::string phrase;
        while (phrase.size() < 3) {
            phrase += kPhraseTokens[rng.Below(std::size(kPhraseTokens))];
        }
        const auto code = static_cast<std::uint16_t>(0x1500 + rng.Below(0x300));
        if (phrase.size() <= PhraseDictionary::kMaxPhraseLength && used.insert(code).second) {
            entries.push_back({code, phrase});
        }
    }
    return PhraseDictionary(entries);
}

// The fewest game bytes of a text made of kTextTokens, trying every phrase
// at every token boundary.
std::size_t ExhaustiveCost(std::string_view text, const PhraseDictionary& dictionary) {
    // First pass: splits the text into tokens. For each token start it records the token's end and
    // its cost in game bytes, and marks the start as a boundary where a phrase may begin or end.
    std::vector<std::size_t> tokenEnd(text.size() + 1, 0);
    std::vector<std::size_t> tokenCost(text.size() + 1, 0);
    std::vector<bool> boundary(text.size() + 1, false);
    for (std::size_t p = 0; p < text.size();) {
        boundary[p] = true;
        std::size_t length = 1;
        // A line break costs no game byte; every other single character costs one.
        std::size_t cost = text[p] == '\n' ? 0 : 1;
        // A "[" opens a group only if a "]" follows with at least one character between them, and
        // every character between is a space or a hex digit. Otherwise the "[" is a one-byte token
        // of its own.
        if (const std::size_t close = text.find(']', p);
            text[p] == '[' && close != std::string_view::npos &&
            std::all_of(
                text.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                text.begin() + static_cast<std::ptrdiff_t>(close),
                [](char c) { return c == ' ' || std::isxdigit(static_cast<unsigned char>(c)); }) &&
            close > p + 1) {
            length = close + 1 - p;
            // Each byte pair in a group takes three characters with its separator. For example,
            // "[91 A3]" has length 7, giving (7-1)/3 = 2 bytes, and "[91]" has length 4, giving 1.
            cost = (length - 1) / 3;
        }
        tokenEnd[p] = p + length;
        tokenCost[p] = cost;
        p += length;
    }
    boundary[text.size()] = true;
    std::vector<std::size_t> best(text.size() + 1, std::numeric_limits<std::size_t>::max());
    best[text.size()] = 0;
    // Works back from the end, filling only boundaries. The default for a position is its token's
    // cost plus the best of what follows. A phrase costs 2 and counts only if it ends on a
    // boundary. The starts_with test runs first, so `end` never passes the text's end when
    // `boundary` is read.
    for (std::size_t i = text.size(); i-- > 0;) {
        if (!boundary[i]) {
            continue;
        }
        best[i] = best[tokenEnd[i]] + tokenCost[i];
        for (const PhraseEntry& entry : dictionary.Entries()) {
            const std::size_t end = i + entry.phrase.size();
            if (text.substr(i).starts_with(entry.phrase) && boundary[end]) {
                best[i] = std::min(best[i], best[end] + 2);
            }
        }
    }
    return best[0];
}

// Table order must equal the slow reference exactly, and the fewest-bytes result must equal the
// exhaustive cost and never exceed table order. The round trip is checked only when the text
// expands to itself.
TEST(PhraseDictionary, BothCompressorsOnGeneratedDictionaries) {
    Rng rng(53);
    for (int round = 0; round < 400; ++round) {
        const PhraseDictionary dictionary = RandomDictionary(rng);
        const std::string text = TextOfTokens(rng, 1 + rng.Below(60));
        const std::string table = Compress(text, dictionary);
        ASSERT_EQ(Visible(table), Visible(zumbrel::CompressReference(text, dictionary)))
            << Visible(text);
        const std::string fewest = CompressOptimal(text, dictionary);
        ASSERT_EQ(GameByteCount(fewest), ExhaustiveCost(text, dictionary)) << Visible(text);
        ASSERT_LE(GameByteCount(fewest), GameByteCount(table)) << Visible(text);
        // The text's own "[15 00]" may be one of the dictionary's codes.
        if (Expand(text, dictionary) == text) {
            ASSERT_EQ(Visible(Expand(table, dictionary)), Visible(text));
            ASSERT_EQ(Visible(Expand(fewest, dictionary)), Visible(text));
        }
    }
}

// A translation's letters written as groups make long phrases: the
// fewest-bytes engine takes them, at token boundaries only, and expanding
// gives the text back; the table-order engine takes at most 16 characters
// and refuses the dictionary at the call rather than match less.
TEST(PhraseDictionary, LongPhrasesOfGroups) {
    // Fourteen letters: two "[91 A3]" of 7 characters and twelve of 4, making 62. That lies
    // between the table-order limit and the 64-byte phrase limit.
    std::string word;
    for (const char* letter : {"[A0]", "[91 A3]", "[B2]", "[A0]", "[C5]", "[B2]", "[A0]", "[91 A3]",
                               "[B2]", "[C5]", "[A0]", "[B2]", "[C5]", "[A0]"}) {
        word += letter;
    }
    ASSERT_GT(word.size(), PhraseDictionary::kMaxTableOrderPhraseLength);
    ASSERT_LE(word.size(), PhraseDictionary::kMaxPhraseLength);
    const std::string longest(PhraseDictionary::kMaxPhraseLength, 'q');
    // Spells byte pairs outside any group, so it matches as plain text and never as the inside of
    // a group.
    const std::string plain = "A3 91 A3 91 A3 91 A3 91";
    const PhraseDictionary dictionary(
        {{0x1500, word}, {0x1501, "[A0][B2]"}, {0x1502, longest}, {0x1503, plain}});
    // The dictionary holds phrases longer than kMaxTableOrderPhraseLength, so only the
    // fewest-bytes engine may use it.
    EXPECT_FALSE(dictionary.HasTableOrder());
    // Replaces the final "[A0]" with "[C5]", so the whole word no longer matches. "[A0][B2]" costs
    // 2 bytes as two groups and 2 as a phrase, so the text stays as it is.
    const std::string shorter = word.substr(0, word.size() - 4) + "[C5]";
    struct Example {
        std::string text;
        std::string fewest;
    };
    const std::vector<Example> examples = {
        {word + " " + word + "\n", "[15 00] [15 00]\n"},
        {"x" + word + "[91 A3]", "x[15 00][91 A3]"},
        // One letter short: "[A0][B2]" inside saves nothing over its letters.
        {shorter, shorter},
        {longest + " " + longest, "[15 02] [15 02]"},
        {plain + " [A0]", "[15 03] [A0]"},
        // Not inside a group, whose pairs spell the phrase.
        {"[" + plain + " A3]", "[" + plain + " A3]"},
    };
    for (const Example& e : examples) {
        const std::string fewest = CompressOptimal(e.text, dictionary);
        EXPECT_EQ(Visible(fewest), Visible(e.fewest)) << Visible(e.text);
        EXPECT_EQ(Expand(fewest, dictionary), e.text);
        EXPECT_EQ(GameByteCount(fewest), ExhaustiveCost(e.text, dictionary)) << Visible(e.text);
    }
    try {
        (void)Compress(word, dictionary);
        ADD_FAILURE() << "table order took a phrase of " << word.size() << " characters";
    } catch (const DictionaryError& error) {
        EXPECT_NE(std::string(error.what()).find("16"), std::string::npos) << error.what();
    }
    // Phrases of at most 16 characters keep both engines.
    EXPECT_TRUE(PhraseDictionary({{0x1500, std::string(16, 'q')}}).HasTableOrder());

    // Generated long phrases against the exhaustive search.
    Rng rng(61);
    // Phrases aim at 3 to 64 bytes, but the last token can overshoot the target, so the length
    // check drops those. `tokens` is kept in step with `entries` so that texts can be rebuilt from
    // a phrase's own tokens.
    for (int round = 0; round < 200; ++round) {
        std::vector<PhraseEntry> entries;
        std::vector<std::vector<std::string>> tokens;
        std::set<std::uint16_t> used;
        const std::size_t count = 1 + rng.Below(8);
        while (entries.size() < count) {
            std::string phrase;
            std::vector<std::string> parts;
            const std::size_t target = 3 + rng.Below(PhraseDictionary::kMaxPhraseLength - 2);
            while (phrase.size() < target) {
                parts.push_back(kPhraseTokens[rng.Below(std::size(kPhraseTokens))]);
                phrase += parts.back();
            }
            const auto code = static_cast<std::uint16_t>(0x1500 + rng.Below(0x300));
            if (phrase.size() <= PhraseDictionary::kMaxPhraseLength && used.insert(code).second) {
                entries.push_back({code, phrase});
                tokens.push_back(parts);
            }
        }
        const PhraseDictionary longDictionary(entries);
        // The phrases, some cut short, between other tokens.
        std::string text;
        for (std::size_t k = 0; k < 6; ++k) {
            const std::vector<std::string>& parts = tokens[rng.Below(tokens.size())];
            // One time in three, a phrase is cut to a prefix of its tokens, possibly empty. This
            // gives near misses that must not match.
            const std::size_t kept = rng.Below(3) == 0 ? rng.Below(parts.size()) : parts.size();
            for (std::size_t t = 0; t < kept; ++t) {
                text += parts[t];
            }
            text += TextOfTokens(rng, rng.Below(4));
        }
        const std::string fewest = CompressOptimal(text, longDictionary);
        ASSERT_EQ(GameByteCount(fewest), ExhaustiveCost(text, longDictionary)) << Visible(text);
        if (Expand(text, longDictionary) == text) {
            ASSERT_EQ(Visible(Expand(fewest, longDictionary)), Visible(text));
        }
    }
}

// Long texts cross many windows and blocks, and the game's dictionary given
// as a value gives today's results where the text holds no group.
TEST(PhraseDictionary, LongTextsAndTheGamesDictionary) {
    // Sixty thousand tokens make the text cross many windows and blocks. Both engines are held to
    // the reference and to the exhaustive cost over the whole length.
    Rng rng(59);
    const PhraseDictionary dictionary = RandomDictionary(rng);
    const std::string text = TextOfTokens(rng, 60000);
    EXPECT_EQ(Compress(text, dictionary), zumbrel::CompressReference(text, dictionary));
    EXPECT_EQ(GameByteCount(CompressOptimal(text, dictionary)), ExhaustiveCost(text, dictionary));

    // More distinct bytes than the narrow rows of the game's tables hold.
    std::vector<PhraseEntry> wide;
    std::string wideText;
    // One entry per printable byte, each phrase being three copies of it with code 0x1500 plus the
    // byte. Brackets, braces, "/", "|", the quote and the backslash are left out. Each byte is
    // repeated byte%5 times, so only runs of 3 or 4 hold a phrase, and a group follows each run.
    for (unsigned byte = 0x21; byte < 0x7F; ++byte) {
        const char c = static_cast<char>(byte);
        if (std::string_view("[]{}/|\"\\").find(c) == std::string_view::npos) {
            wide.push_back({static_cast<std::uint16_t>(0x1500 + byte), {c, c, c}});
            wideText += std::string(byte % 5, c) + "[41 42] ";
        }
    }
    const PhraseDictionary wideDictionary(wide);
    EXPECT_EQ(Compress(wideText, wideDictionary),
              zumbrel::CompressReference(wideText, wideDictionary));
    EXPECT_EQ(GameByteCount(CompressOptimal(wideText, wideDictionary)),
              ExhaustiveCost(wideText, wideDictionary));
    EXPECT_EQ(Expand(CompressOptimal(wideText, wideDictionary), wideDictionary), wideText);
    // Table order must still replace something here, not fall back to the unchanged text.
    EXPECT_NE(Compress(wideText, wideDictionary), wideText);

    // The game's dictionary given as a value must give the same results as the built-in calls.
    // Only table-order compression of text holding a "[" is left out of that match. Even there, it
    // must still agree with the reference.
    const PhraseDictionary& game = PhraseDictionary::Game();
    for (int round = 0; round < 40; ++round) {
        const std::string script = zumbrel::testing::ScriptLikeText(rng, 2000);
        EXPECT_EQ(CompressOptimal(script, game), CompressOptimal(script));
        EXPECT_EQ(Expand(Compress(script), game), Expand(Compress(script)));
        if (script.find('[') == std::string::npos) {
            EXPECT_EQ(Compress(script, game), Compress(script));
        }
        EXPECT_EQ(Compress(script, game), zumbrel::CompressReference(script, game));
    }
}

} // namespace
