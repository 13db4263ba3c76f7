/*
 * Tests the character code's conversions between text and bytes: single characters in both
 * directions, the set of bytes that stand for no character, and whole six-byte name fields,
 * including which characters are cut past the field's end and which are written as zero.
 */
#include "kestrow/ascii_control.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kestrow;
using ASCIIControl::DecodeByte;
using ASCIIControl::EncodeChar;

namespace {

// The 64 characters the code covers; the round-trip test checks that each one encodes to its own
// byte.
const std::string kAllCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789. ";

TEST(CharacterCode, EncodeCharGivesTheTableByte) {
    const struct {
        std::string text;
        int byte;
    } cases[] = {{"A", 0x71}, {"B", 0x72}, {"Z", 0x8A}, {"a", 0x91}, {"z", 0xAA},
                 {"0", 0x60}, {"9", 0x69}, {".", 0x5E}, {" ", 0x00}};
    for (const auto& c : cases) {
        const auto byte = EncodeChar(c.text);
        ASSERT_TRUE(byte.has_value()) << c.text;
        EXPECT_EQ(*byte, c.byte) << c.text;
    }
}

// Empty text, two characters, characters outside the table, a lone or a complete multibyte UTF-8
// sequence and an invalid byte all give no byte.
TEST(CharacterCode, EncodeCharGivesNothingOutsideTheTable) {
    const std::string cases[] = {"",     "AB", "-",   "!",    "?",         "'",
                                 "\t",   "\n", "é",   "\xC3", "A\xC3\xA9", std::string(1, '\0'),
                                 "\x7F", "@",  "[",   "`",    "{",         "\xF0\x9F\x98\x80",
                                 "  ",   "a ", "\xFF"};
    for (const std::string& text : cases)
        EXPECT_FALSE(EncodeChar(text).has_value()) << "text of " << text.size() << " bytes";
}

TEST(CharacterCode, DecodeByteGivesNothingForTheUncodedBytes) {
    std::set<int> uncoded;
    // The five ranges hold 93 + 1 + 7 + 6 + 85 = 192 bytes, so 256 − 192 = 64 bytes decode, one
    // for each character of kAllCharacters.
    for (int b = 0x01; b <= 0x5D; ++b)
        uncoded.insert(b);
    uncoded.insert(0x5F);
    for (int b = 0x6A; b <= 0x70; ++b)
        uncoded.insert(b);
    for (int b = 0x8B; b <= 0x90; ++b)
        uncoded.insert(b);
    for (int b = 0xAB; b <= 0xFF; ++b)
        uncoded.insert(b);
    ASSERT_EQ(uncoded.size(), 192u);
    EXPECT_TRUE(uncoded.count(0x50)); // not the space

    // Every byte from 0 to 255 is checked, so each wrong byte fails with its own message.
    for (int b = 0; b < 256; ++b) {
        const auto c = DecodeByte(static_cast<std::uint8_t>(b));
        EXPECT_EQ(c.has_value(), !uncoded.count(b)) << "byte " << b;
    }
    // 0x00 reads as a space, as EncodeChar(" ") gives 0x00 in the first test, so the space
    // round-trips.
    EXPECT_EQ(DecodeByte(0x00), ' ');
    EXPECT_EQ(DecodeByte(0x71), 'A');
    EXPECT_EQ(DecodeByte(0x91), 'a');
    EXPECT_EQ(DecodeByte(0x5E), '.');
}

TEST(CharacterCode, ConversionsAreInverseOnAll64) {
    ASSERT_EQ(kAllCharacters.size(), 64u);
    std::set<int> bytes;
    for (char c : kAllCharacters) {
        const auto byte = EncodeChar(std::string(1, c));
        ASSERT_TRUE(byte.has_value()) << c;
        bytes.insert(*byte);
        EXPECT_EQ(DecodeByte(*byte), c);
    }
    // 64 distinct bytes means that no two characters share one.
    EXPECT_EQ(bytes.size(), 64u);
    for (int b : bytes) {
        const auto c = DecodeByte(static_cast<std::uint8_t>(b));
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(EncodeChar(std::string(1, *c)), b);
    }
}

using Field = std::array<std::uint8_t, kFieldLength>;

// Besides the field, EncodeName reports the characters cut past its end and those written as 0x00
// for want of a code.
TEST(CharacterCode, EncodeNameWritesAsTheEditorDoes) {
    const struct {
        std::string text;
        Field bytes;
        std::string cut, uncoded;
    } cases[] = {
        {"Ness", {0x7E, 0x95, 0xA3, 0xA3, 0x00, 0x00}, "", ""},
        {"", {0, 0, 0, 0, 0, 0}, "", ""},
        {"Ho-oh ", {0x78, 0x9F, 0x00, 0x9F, 0x98, 0x00}, "", "-"},
        {"A!B", {0x71, 0x00, 0x72, 0x00, 0x00, 0x00}, "", "!"},
        // "é" counts as one character, not as two bytes.
        {"éabcdefg", {0x00, 0x91, 0x92, 0x93, 0x94, 0x95}, "fg", "é"},
        {"Pokémon", {0x80, 0x9F, 0x9B, 0x00, 0x9D, 0x9F}, "n", "é"},
        {"1234567890", {0x61, 0x62, 0x63, 0x64, 0x65, 0x66}, "7890", ""},
        // A byte that is not UTF-8 is one character without a code.
        {"A\xFF"
         "B",
         {0x71, 0x00, 0x72, 0x00, 0x00, 0x00},
         "",
         "\xFF"},
    };
    // For "Pokémon", the é fills the fourth byte with 0x00 and the seventh character, n, is cut.
    for (const auto& c : cases) {
        std::string cut, uncoded;
        EXPECT_EQ(EncodeName(c.text, &cut, &uncoded), c.bytes) << c.text;
        EXPECT_EQ(cut, c.cut) << c.text;
        EXPECT_EQ(uncoded, c.uncoded) << c.text;
    }
}

TEST(CharacterCode, DecodeFieldDropsUncodedBytesAndReadsZeroAsSpace) {
    // DecodeField reads 0x00 as a space and drops bytes with no character, so 0x71 0xFF 0x72 gives
    // "AB" and three spaces.
    EXPECT_EQ(DecodeField({0x7E, 0x95, 0xA3, 0xA3, 0x00, 0x00}), "Ness  ");
    EXPECT_EQ(DecodeField({0x71, 0xFF, 0x72, 0x00, 0x00, 0x00}), "AB   ");
    EXPECT_EQ(DecodeField({0, 0, 0, 0, 0, 0}), "      ");
    // A field of uncoded bytes only reads as empty text.
    EXPECT_EQ(DecodeField({0x50, 0x50, 0x50, 0x50, 0x50, 0x50}), "");
}

} // namespace
