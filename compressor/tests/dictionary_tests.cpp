// The dictionary table against the properties that the table must have.

#include "test_texts.h"

#include "zumbrel/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using zumbrel::CompressionDictionary;
using zumbrel::kDictionarySize;
using zumbrel::testing::BracketedCode;

namespace {

// The codes run from [15 00] to [17 FF], which is 3 × 256 = 768, minus 3 reserved codes, giving
// 765. Entry e must hold the e-th of these in ascending order.
TEST(Dictionary, CodesAreTheAscendingRangeWithoutTheThreeReservedOnes) {
    std::vector<std::string> expected;
    for (unsigned first = 0x15; first <= 0x17; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            // The reserved codes are [15 00], [15 FF] and [16 FF]. Because of them, entry 1 is [15
            // 01], not [15 00].
            const bool reserved = (first == 0x15 && (second == 0x00 || second == 0xFF)) ||
                                  (first == 0x16 && second == 0xFF);
            if (!reserved) {
                expected.push_back(BracketedCode(first, second));
            }
        }
    }
    ASSERT_EQ(expected.size(), kDictionarySize);
    const auto dictionary = CompressionDictionary();
    // Pins the constant itself to 765, not just its agreement with the count above.
    ASSERT_EQ(dictionary.size(), 765u);
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        EXPECT_EQ(dictionary[e].code, expected[e]) << "entry " << e + 1;
    }
}

// Each phrase is 3 to 16 characters long, and no phrase occurs twice.
TEST(Dictionary, PhrasesAreDistinctAndUseOnlyTheAllowedCharacters) {
    const std::string_view allowed = " !'(,.@ABDFGHIKMNOPRSTWYabcdefghijklmnopqrstuvwxyz";
    std::set<std::string_view> seen;
    for (const auto& entry : CompressionDictionary()) {
        EXPECT_TRUE(seen.insert(entry.phrase).second) << "duplicate " << entry.code;
        EXPECT_GE(entry.phrase.size(), 3u) << entry.code;
        EXPECT_LE(entry.phrase.size(), 16u) << entry.code;
        for (const char c : entry.phrase) {
            EXPECT_NE(allowed.find(c), std::string_view::npos)
                << entry.code << " holds '" << c << "'";
        }
    }
    // Every allowed character is used somewhere: the set is exactly this one.
    for (const char c : allowed) {
        // The reverse check: each allowed character appears in at least one phrase, so `allowed`
        // cannot list a character that the table never uses.
        EXPECT_TRUE(std::any_of(
            CompressionDictionary().begin(), CompressionDictionary().end(),
            [c](const auto& entry) { return entry.phrase.find(c) != std::string_view::npos; }))
            << "'" << c << "' unused";
    }
}

// Pins the shape of the table: how many phrases start or end with a space, and how many are
// shorter than, equal to, or longer than 7 characters. The three length counts add up to 627 + 54
// + 84 = 765.
TEST(Dictionary, SpacesAndLengths) {
    std::size_t leading = 0;
    std::size_t trailing = 0;
    std::size_t shorter = 0;
    std::size_t seven = 0;
    std::size_t longer = 0;
    std::vector<std::pair<std::string_view, std::size_t>> spaceOnly;
    for (const auto& entry : CompressionDictionary()) {
        const std::string_view phrase = entry.phrase;
        leading += phrase.front() == ' ';
        trailing += phrase.back() == ' ';
        shorter += phrase.size() < 7;
        seven += phrase.size() == 7;
        longer += phrase.size() > 7;
        // npos here means the phrase is nothing but spaces. There are four such phrases, of 14, 7,
        // 5 and 3 spaces, listed in table order.
        if (phrase.find_first_not_of(' ') == std::string_view::npos) {
            spaceOnly.emplace_back(entry.code, phrase.size());
        }
    }
    EXPECT_EQ(leading, 276u);
    EXPECT_EQ(trailing, 278u);
    EXPECT_EQ(shorter, 627u);
    EXPECT_EQ(seven, 54u);
    EXPECT_EQ(longer, 84u);
    const std::vector<std::pair<std::string_view, std::size_t>> expected = {
        {"[15 1D]", 14}, {"[15 73]", 7}, {"[16 3E]", 5}, {"[16 4E]", 3}};
    EXPECT_EQ(spaceOnly, expected);
}

// `inside` counts entries whose phrase occurs within some earlier phrase. `containing` counts
// entries whose phrase holds some earlier phrase.
TEST(Dictionary, PrecedenceBetweenPhrases) {
    const auto dictionary = CompressionDictionary();
    std::size_t inside = 0;
    std::size_t containing = 0;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        bool isInside = false;
        bool contains = false;
        for (std::size_t d = 0; d < e; ++d) {
            isInside |= dictionary[d].phrase.find(dictionary[e].phrase) != std::string_view::npos;
            contains |= dictionary[e].phrase.find(dictionary[d].phrase) != std::string_view::npos;
        }
        inside += isInside;
        containing += contains;
    }
    EXPECT_EQ(inside, 276u);
    EXPECT_EQ(containing, 260u);
}

// `raise` marks the entries after which a progress bar moves up one step. There are exactly 100
// such entries, mostly 8 apart, with gaps of 7 or 5 in places.
TEST(Dictionary, BarRisesAfterTheLastEntryOfEachStep) {
    // Entry numbers (1-based) after which the bar shows 1, 2, ..., 100.
    const std::vector<std::size_t> raisesAfter = {
        8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120, 128, 136,
        144, 152, 160, 169, 177, 186, 194, 202, 210, 218, 226, 234, 242, 250, 258, 266, 274,
        282, 290, 298, 306, 314, 322, 330, 338, 346, 353, 360, 367, 374, 381, 389, 397, 404,
        411, 419, 427, 434, 442, 450, 458, 466, 474, 482, 490, 498, 506, 514, 522, 530, 538,
        546, 554, 562, 570, 577, 584, 591, 598, 605, 612, 619, 626, 634, 641, 648, 656, 664,
        672, 680, 688, 696, 704, 712, 720, 728, 733, 738, 743, 748, 753, 759, 764};
    ASSERT_EQ(raisesAfter.size(), 100u);
    std::vector<std::size_t> actual;
    const auto dictionary = CompressionDictionary();
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        if (dictionary[e].raise) {
            actual.push_back(e + 1);
        }
    }
    EXPECT_EQ(actual, raisesAfter);
    // The 100th step comes at entry 764, so entry 765, the last one (index 764), raises nothing.
    EXPECT_FALSE(dictionary[764].raise);
}

// `number` is 1-based. Entry 255 is [16 00] because [15 FF] is skipped, and entry 510 is [17 00]
// because [16 FF] is skipped.
TEST(Dictionary, SpotChecks) {
    struct Expected {
        std::size_t number;
        std::string_view code;
        std::string_view phrase;
        bool raise;
    };
    const std::vector<Expected> spots = {
        {1, "[15 01]", " in the ", false},
        {3, "[15 03]", "...", false},
        {20, "[15 14]", "@The ", false},
        {24, "[15 18]", " the ", true},
        {26, "[15 1A]", "   ...Brick Road", false},
        {45, "[15 2D]", "he Runaway Five", false},
        {189, "[15 BD]", " be", false},
        {246, "[15 F6]", " IBNT", false},
        {254, "[15 FE]", " call", false},
        {255, "[16 00]", " is", false},
        {390, "[16 87]", "@.....", false},
        {509, "[16 FE]", "power", false},
        {510, "[17 00]", "also", false},
        {764, "[17 FE]", "@Ye", true},
        {765, "[17 FF]", "spi", false},
    };
    const auto dictionary = CompressionDictionary();
    for (const Expected& spot : spots) {
        // Converts the 1-based entry number to an index.
        const auto& entry = dictionary[spot.number - 1];
        EXPECT_EQ(entry.code, spot.code) << "entry " << spot.number;
        EXPECT_EQ(entry.phrase, spot.phrase) << "entry " << spot.number;
        EXPECT_EQ(entry.raise, spot.raise) << "entry " << spot.number;
    }
}

} // namespace
