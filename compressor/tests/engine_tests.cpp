// The single-scan engine against the entry-by-entry replace-all.

#include "test_texts.h"

#include "engine_detail.h"
#include "reference.h"
#include "zumbrel/dictionary.h"
#include "zumbrel/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zumbrel::Compress;
using zumbrel::CompressionDictionary;
using zumbrel::CompressReference;
using zumbrel::kDictionarySize;
using zumbrel::testing::BracketedCode;
using zumbrel::testing::Rng;
using zumbrel::testing::ScriptLikeText;
using zumbrel::testing::Visible;

namespace {

// The argument that lets the engine decide everything on the original text:
// no phrase can match inside or across any code that a replacement inserts.
TEST(CompressInvariants, NoPhraseOccursInsideAnyUppercaseCode) {
    // All 65536 codes, one per line; no phrase holds a line break, so a find
    // in this text is a find inside one code.
    std::string codes;
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            codes += BracketedCode(first, second);
            codes += '\n';
        }
    }
    for (const auto& entry : CompressionDictionary()) {
        const std::size_t at = codes.find(entry.phrase);
        EXPECT_EQ(at, std::string::npos)
            << entry.code << " \"" << entry.phrase << "\" inside " << codes.substr(at / 8 * 8, 7);
    }
    for (const auto& entry : CompressionDictionary()) {
        for (const char c : entry.phrase) {
            EXPECT_TRUE(c != '[' && c != ']' && !(c >= '0' && c <= '9'))
                << entry.code << " \"" << entry.phrase << "\"";
        }
    }
}

struct Example {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(Compress, WorkedExamples) {
    const std::vector<Example> examples = {
        {"longest first by table order", " in the ", "[15 01]"},
        {"four dots", "....", "[15 03]."},
        {"six dots", "......", "[15 03][15 03]"},
        {"phrase, phrase, full stop", "@The end.", "[15 14][16 74]."},
        {"dots then space", "... ", "[15 03] "},
        {"uppercase typed code kept", "[15 BD] be", "[15 BD][15 BD]"},
        {"lowercase typed code attacked", "[15 be]", "[15[15 BD]]"},
        {"case variants untouched", "@THE END. @the ", "@THE END. @[15 68]"},
        {"CR LF kept, no match across it", "... \r\nand ", "[15 03] \r\n[16 4F]"},
        {"LF kept", "x in\n the ", "x[15 8C]\n[15 18]"},
        {"empty", "", ""},
        {"non-ASCII passes through", "caf\xC3\xA9 \xFF\xFE the ", "caf\xC3\xA9 \xFF\xFE[15 18]"},
        {"fourteen spaces", std::string(14, ' '), "[15 1D]"},
        {"last entry", "spi", "[17 FF]"},
    };
    for (const Example& example : examples) {
        EXPECT_EQ(Visible(CompressReference(example.text)), Visible(example.expected))
            << "reference: " << example.name;
        EXPECT_EQ(Visible(Compress(example.text)), Visible(example.expected)) << example.name;
    }
}

TEST(Compress, SecondRunChangesNothing) {
    Rng rng(7);
    for (int round = 0; round < 50; ++round) {
        const std::string once = Compress(ScriptLikeText(rng, 400));
        EXPECT_EQ(Compress(once), once);
    }
}

// Differential test over generated texts: glued phrases, fragments, dots,
// spaces, typed codes, line breaks, non-ASCII and invalid UTF-8.
TEST(Compress, MatchesReferenceOnGeneratedTexts) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        Rng rng(seed);
        for (int round = 0; round < 400; ++round) {
            const std::string text = zumbrel::testing::MixedText(rng, 1 + rng.Below(300));
            const std::string expected = CompressReference(text);
            ASSERT_EQ(Visible(Compress(text)), Visible(expected))
                << "seed " << seed << " round " << round << " text " << Visible(text);
            // A small chunk puts window boundaries at many places.
            ASSERT_EQ(Visible(zumbrel::detail::CompressChunked(text, 1 + rng.Below(40))),
                      Visible(expected))
                << "seed " << seed << " round " << round << " text " << Visible(text);
            // Into a caller's memory, exactly as large as asked for.
            std::vector<char> room(zumbrel::CompressRoom(text.size()));
            const std::size_t length =
                zumbrel::detail::CompressChunkedTo(text, 1 + rng.Below(40), room.data());
            ASSERT_EQ(Visible(std::string(room.data(), length)), Visible(expected))
                << "seed " << seed << " round " << round << " text " << Visible(text);
            // In small pieces, each compressed by itself.
            std::string pieces;
            ASSERT_TRUE(zumbrel::CompressInPieces(text, 1 + rng.Below(40), [&](std::string_view p) {
                pieces += p;
                return true;
            }));
            ASSERT_EQ(Visible(pieces), Visible(expected))
                << "seed " << seed << " round " << round << " text " << Visible(text);
            // In two halves at once, into the same room.
            const std::size_t halves =
                zumbrel::detail::CompressInTwoTo(text, 1 + rng.Below(40), room.data());
            ASSERT_EQ(Visible(std::string(room.data(), halves)), Visible(expected))
                << "seed " << seed << " round " << round << " text " << Visible(text);
        }
    }
}

TEST(Compress, MatchesReferenceOnScriptLikeText) {
    Rng rng(11);
    const std::string text = ScriptLikeText(rng, 60000);
    const std::string expected = CompressReference(text);
    EXPECT_EQ(Compress(text), expected);
    EXPECT_EQ(zumbrel::detail::CompressChunked(text, 777), expected);
}

// Long texts without any break byte: the windows must look far enough ahead.
TEST(Compress, LongUnbrokenSegmentsMatchReference) {
    Rng rng(3);
    std::string glued;
    while (glued.size() < 200000) {
        glued += zumbrel::testing::UnbrokenPiece(rng);
    }
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"spaces", std::string(200000, ' ')},
        {"dots", std::string(100001, '.')},
        {"glued phrases and fragments", glued},
    };
    for (const auto& [name, text] : texts) {
        const std::string expected = CompressReference(text);
        EXPECT_EQ(Compress(text), expected) << name;
        EXPECT_EQ(zumbrel::detail::CompressChunked(text, 1000), expected) << name;
    }
}

// Texts where a decision far left depends on the text to its right: with
// "spivet or  Threed have" and a run of spaces, whether the run is 13 or 15
// spaces long decides how the whole line before it is cut into phrases.
TEST(Compress, DecisionsThatDependOnTheRightEnd) {
    const std::string chain = "spivet or  Threed have               aa";
    for (std::size_t cut = 0; cut <= chain.size(); ++cut) {
        const std::string text = chain.substr(0, cut);
        ASSERT_EQ(Compress(text), CompressReference(text)) << "cut " << cut;
    }
    // Windows of every small size over a few copies of it.
    const std::string copies = chain + chain + chain + chain;
    const std::string expectedCopies = CompressReference(copies);
    for (std::size_t chunk = 1; chunk <= copies.size(); ++chunk) {
        ASSERT_EQ(zumbrel::detail::CompressChunked(copies, chunk), expectedCopies)
            << "chunk " << chunk;
    }
    for (const std::string& unit : {chain, std::string("e you"), std::string("e the "),
                                    std::string("ing "), std::string(" a "), std::string("..")}) {
        for (std::size_t tail = 0; tail < 6; ++tail) {
            std::string text;
            while (text.size() < 6000) {
                text += unit;
            }
            text.append(std::string_view("ing the end of it").substr(0, tail));
            const std::string expected = CompressReference(text);
            ASSERT_EQ(zumbrel::detail::CompressChunked(text, 500), expected)
                << unit << " tail " << tail;
        }
    }
}

// The halves meet behind the break byte nearest the middle: a single break
// at every place of a run of phrases, and texts without any break, which
// stay in one piece.
TEST(Compress, TwoHalvesMatchOneScan) {
    const std::string chain = "spivet or  Threed have               aa the you ing ";
    std::vector<std::string> texts = {"", "\n", "the", std::string(5000, ' '), chain + chain};
    for (const char breaker : {'\n', '7', '\xFF'}) {
        for (std::size_t at = 0; at <= chain.size(); ++at) {
            texts.push_back(chain + chain.substr(0, at) + breaker + chain.substr(at));
            texts.push_back(chain.substr(0, at) + breaker + chain.substr(at) + chain + chain);
        }
    }
    for (const std::string& text : texts) {
        const std::string expected = CompressReference(text);
        for (const std::size_t piece : {std::size_t{1}, chain.size() / 2, chain.size() + 3}) {
            std::string pieces;
            ASSERT_TRUE(zumbrel::CompressInPieces(text, piece, [&](std::string_view p) {
                pieces += p;
                return true;
            }));
            ASSERT_EQ(Visible(pieces), Visible(expected))
                << "piece " << piece << " text " << Visible(text);
        }
        std::vector<char> room(zumbrel::CompressRoom(text.size()));
        for (const std::size_t chunk : {std::size_t{7}, zumbrel::detail::kDefaultChunk}) {
            const std::size_t length = zumbrel::detail::CompressInTwoTo(text, chunk, room.data());
            ASSERT_EQ(Visible(std::string(room.data(), length)), Visible(expected))
                << "chunk " << chunk << " text " << Visible(text);
        }
    }
    // Past the length from which the program's path splits.
    Rng rng(5);
    const std::string script = ScriptLikeText(rng, zumbrel::detail::kTwoThreadsFrom + 4321);
    std::vector<char> room(zumbrel::CompressRoom(script.size()));
    const std::size_t length = zumbrel::CompressTo(script, room.data());
    EXPECT_TRUE(std::string_view(room.data(), length) == Compress(script));
}

// A sink that refuses a piece ends the run: nothing after it is handed over.
TEST(Compress, PiecesStopAtTheFirstRefusal) {
    Rng rng(9);
    const std::string text = ScriptLikeText(rng, 20000);
    for (const std::size_t refused : {0, 1, 2, 7}) {
        std::size_t calls = 0;
        const bool done = zumbrel::CompressInPieces(
            text, 1000, [&](std::string_view) { return calls++ != refused; });
        EXPECT_FALSE(done) << refused;
        EXPECT_EQ(calls, refused + 1);
    }
}

TEST(CompressDetail, ShadowedEntriesAreThoseContainingAnEarlierPhrase) {
    const auto dictionary = CompressionDictionary();
    std::size_t shadowed = 0;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        bool containsEarlier = false;
        for (std::size_t d = 0; d < e; ++d) {
            containsEarlier |= dictionary[e].phrase.find(dictionary[d].phrase) != std::string::npos;
        }
        EXPECT_EQ(zumbrel::detail::IsShadowed(e), containsEarlier) << dictionary[e].code;
        shadowed += containsEarlier;
        if (containsEarlier) {
            // Never produced, not even when its phrase stands alone.
            EXPECT_EQ(Compress(std::string(dictionary[e].phrase)).find(dictionary[e].code),
                      std::string::npos);
        }
    }
    EXPECT_EQ(shadowed, 260u);
}

} // namespace
