// Expand (codes back to phrases) and the size in game bytes.

#include "test_texts.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zumbrel::Compress;
using zumbrel::Expand;
using zumbrel::GameByteCount;
using zumbrel::testing::Rng;
using zumbrel::testing::Visible;

namespace {

TEST(Expand, Cases) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"[15 01]", " in the "},
        {"[17 FF][15 03].", "spi...."},
        {"@[15 14]x", "@@The x"},
        // Codes outside the dictionary and longer groups stay.
        {"[15 00][15 FF][16 FF][18 01][03]", "[15 00][15 FF][16 FF][18 01][03]"},
        {"[1C 02 05][15 01 02][1C 15 01]", "[1C 02 05][15 01 02][1C 15 01]"},
        // Every spelling that the CCScript compiler reads as the two bytes
        // of a dictionary code: either case, any spaces, tabs or line feeds
        // between and around the pairs, or none.
        {"[15 bd][15  01][1501][15 0a]", " be in the  in the  something "},
        {"[ 15 01 ][15\t01][15\n01][\n\t1501]", " in the  in the  in the  in the "},
        // What the compiler does not read as two bytes (or only with a
        // warning) stays: no pair, a lone digit, a carriage return, an
        // expression, a bracket left open.
        {"[][15][15 0][1 501][15\r01][15 {x}][15 01", "[][15][15 0][1 501][15\r01][15 {x}][15 01"},
        {"[[15 01]]", "[ in the ]"},
        {"\xFF[15 03]\r\n\xC3", "\xFF...\r\n\xC3"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Visible(Expand(text)), Visible(expected)) << Visible(text);
    }
}

TEST(Expand, EveryCodeBecomesItsPhrase) {
    for (const auto& entry : zumbrel::CompressionDictionary()) {
        EXPECT_EQ(Expand(entry.code), entry.phrase) << entry.code;
    }
}

// Without any "[" in the text, nothing typed can be mistaken for a code, so
// expanding the compressed text gives the text back.
TEST(Expand, UndoesCompressionOfTextWithoutBrackets) {
    Rng rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string text = zumbrel::testing::MixedText(rng, 1 + rng.Below(400));
        std::erase(text, '[');
        ASSERT_EQ(Visible(Expand(Compress(text))), Visible(text)) << "round " << round;
    }
    std::string script = zumbrel::testing::ScriptLikeText(rng, 20000);
    std::erase(script, '[');
    EXPECT_EQ(Expand(Compress(script)), script);
}

TEST(GameByteCount, Cases) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"", 0},
        {"abc", 3},
        {"[15 01]", 2},
        {"[00]", 1},
        {"[1C 02 05]", 3},
        {"[1c 0a]", 2},
        {"@Hi[03]\r\n[02]", 5},
        {"a\nb\rc\r\nd", 4},
        // A group spelled as the CCScript compiler reads it counts its bytes.
        {"[15  01]", 2},
        {"[15 01 ]", 2},
        {"[1c0a\t02]", 3},
        // Not a group: every character counts.
        {"[", 1},
        {"[]", 2},
        {"[1]", 3},
        {"[15 01", 6},
        {"[15 0]", 6},
        {"[15\r01]", 6},
        {"[GG]", 4},
        {"[[15 01]", 3},
        // A character of several bytes counts one; a stray byte counts one.
        {"caf\xC3\xA9", 4},
        {"\xE6\x97\xA5\xF0\x9F\x8E\xB5", 2},
        {"\xFF\xC3\x80\x80", 3},
        {"\xC3", 1},
        {"\xE0\x80\x80", 3},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(GameByteCount(text), expected) << Visible(text);
    }
}

TEST(GameByteCount, CompressionNeverGrowsTheGameSize) {
    // A code takes two game bytes and every phrase at least three. (A typed
    // code with lowercase digits can be cut by a phrase, so no brackets here.)
    Rng rng(9);
    for (int round = 0; round < 200; ++round) {
        std::string text = zumbrel::testing::MixedText(rng, 1 + rng.Below(300));
        std::erase(text, '[');
        EXPECT_LE(GameByteCount(Compress(text)), GameByteCount(text)) << Visible(text);
    }
}

} // namespace
