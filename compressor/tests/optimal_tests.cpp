// The fewest-game-bytes compression against an exhaustive search and against
// the table-order engine.

#include "test_texts.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using zumbrel::Compress;
using zumbrel::CompressOptimal;
using zumbrel::Expand;
using zumbrel::GameByteCount;
using zumbrel::testing::Rng;
using zumbrel::testing::Visible;

namespace {

// The fewest game bytes of a text without brackets or line breaks, trying
// every dictionary phrase at every position (remembering the best of each
// suffix so that short texts stay fast).
std::size_t ExhaustiveCost(std::string_view text) {
    std::vector<std::size_t> best(text.size() + 1, std::numeric_limits<std::size_t>::max());
    best[text.size()] = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        best[i] = best[i + 1] + 1;
        for (const auto& entry : zumbrel::CompressionDictionary()) {
            if (text.substr(i).starts_with(entry.phrase)) {
                best[i] = std::min(best[i], best[i + entry.phrase.size()] + 2);
            }
        }
    }
    return best[0];
}

// Short texts glued from phrases, their pieces and a few other characters,
// so that many phrases overlap.
std::string ShortGluedText(Rng& rng) {
    static const char* const others[] = {" ", ".", "e", "t", "?", "7", "!"};
    std::string text;
    const std::size_t pieces = 1 + rng.Below(5);
    for (std::size_t k = 0; k < pieces; ++k) {
        text += rng.OneIn(4) ? std::string(others[rng.Below(std::size(others))])
                             : zumbrel::testing::UnbrokenPiece(rng);
    }
    return text;
}

TEST(CompressOptimal, MatchesExhaustiveSearchAndExpandsBack) {
    Rng rng(41);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = ShortGluedText(rng);
        const std::string result = CompressOptimal(text);
        ASSERT_EQ(GameByteCount(result), ExhaustiveCost(text)) << Visible(text);
        ASSERT_EQ(Visible(Expand(result)), Visible(text));
    }
}

TEST(CompressOptimal, WorkedExamples) {
    const std::vector<std::pair<std::string, std::string>> examples = {
        {"", ""},
        {"....", "[15 03]."},
        // Table order applies " to " and "ing" before the longer "ed to " and
        // "thing", which save more here.
        {" that ed to ", "[15 02][15 33]"},
        {" that thing", "[15 02][15 9B]"},
        // A typed code is kept whole, also in lowercase, where a phrase would
        // cost more than its pairs.
        {"[be ea] be ", "[be ea][16 42]"},
        {"[1c  be] be ", "[1c  be][16 42]"},
        {"[ be][be\tbe] be ", "[ be][be\tbe][16 42]"},
        {"\xFF the\r\n the ", "\xFF[15 25]\r\n[15 18]"},
    };
    for (const auto& [text, expected] : examples) {
        EXPECT_EQ(Visible(CompressOptimal(text)), Visible(expected)) << Visible(text);
    }
}

// On any input: never more game bytes than table order, text without
// dictionary codes comes back by expanding, and a second run changes nothing.
TEST(CompressOptimal, NeverLargerThanTableOrder) {
    Rng rng(43);
    std::size_t optimalTotal = 0;
    std::size_t tableTotal = 0;
    for (int round = 0; round < 600; ++round) {
        const std::string text = round % 2 == 0
                                     ? zumbrel::testing::MixedText(rng, 1 + rng.Below(300))
                                     : zumbrel::testing::ScriptLikeText(rng, 300);
        const std::string optimal = CompressOptimal(text);
        const std::string table = Compress(text);
        ASSERT_LE(GameByteCount(optimal), GameByteCount(table)) << Visible(text);
        optimalTotal += GameByteCount(optimal);
        tableTotal += GameByteCount(table);
        ASSERT_EQ(CompressOptimal(optimal), optimal) << Visible(text);
        // Typed codes stay as they are, so a text without dictionary codes
        // of its own comes back.
        if (Expand(text) == text) {
            ASSERT_EQ(Visible(Expand(optimal)), Visible(text));
        }
    }
    // On script-like text the choice pays off.
    EXPECT_LT(optimalTotal, tableTotal);
}

// The text is worked through in blocks of 32 KiB; a typed code that reaches
// over the end of one stays whole, in any spelling, wherever it falls.
TEST(CompressOptimal, TypedCodeAcrossBlockEnd) {
    for (const std::string code : {"[1C be]", "[1C BE]", "[1c  be]", "[1C\nbe]", "[1Cbe be]"}) {
        for (std::size_t before = 32 * 1024 - code.size(); before <= 32 * 1024; ++before) {
            const std::string text = std::string(before, 'x') + code + " be";
            const std::string result = CompressOptimal(text);
            ASSERT_TRUE(result.ends_with(code + "[15 BD]")) << Visible(code) << " after " << before;
            ASSERT_EQ(Expand(result), text) << Visible(code) << " after " << before;
        }
    }
}

TEST(CompressOptimal, LongUnbrokenText) {
    Rng rng(47);
    std::string glued;
    while (glued.size() < 100000) {
        glued += zumbrel::testing::UnbrokenPiece(rng);
    }
    const std::string result = CompressOptimal(glued);
    EXPECT_EQ(Expand(result), glued);
    EXPECT_LE(GameByteCount(result), GameByteCount(Compress(glued)));
}

} // namespace
