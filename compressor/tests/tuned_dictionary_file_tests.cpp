// The CCScript file that installs a tuned dictionary: written and read back
// exactly, bad files refused with their line, and (when
// ZUMBREL_CCSCRIPT_COMPILER names the CCScript compiler) compiled into an
// image whose pointer table points at exactly the chosen phrases.

#include "test_texts.h"
#include "tuner_texts.h"

#include "zumbrel/tuned_dictionary_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using zumbrel::DictionaryFileError;
using zumbrel::kPhraseSlots;
using zumbrel::Phrase;
using zumbrel::ReadTunedDictionaryFile;
using zumbrel::WriteTunedDictionaryFile;

namespace {

// value() throws std::bad_optional_access when the spelling does not parse, which fails the test
// that built the phrase.
Phrase Spelled(const std::string& spelling) {
    return zumbrel::PhraseOfSpelling(spelling).value();
}

// `count` distinct phrases in a made-up language of two-byte letters, long
// enough that the later ones no longer fit in the game's phrase area.
std::vector<Phrase> BracketPhrases(std::size_t count) {
    // The fixed seed makes every call return the same phrases. With no words requested, only the
    // 40 letters are made.
    zumbrel::testing::Rng rng(9);
    const auto language = zumbrel::testing::MakeLanguage(rng, true, 0);
    std::vector<Phrase> phrases;
    for (std::size_t i = 0; i < count; ++i) {
        std::string spelling = i % 3 == 0 ? " " : "";
        // The letter pair (i % 40, i / 40 % 40) is distinct for every i below 1600. The leading
        // space and the "a"/"@" ending vary as well. For example, i = 41 gives letters[1] twice,
        // no space (41 % 3 is 2) and "@".
        spelling += language.letters[i % 40] + language.letters[i / 40 % 40];
        spelling += i % 2 == 0 ? "a" : "@";
        phrases.push_back(Spelled(spelling));
    }
    return phrases;
}

TEST(TunedDictionaryFile, ReadsBackExactlyWhatWasWritten) {
    const struct {
        const char* name;
        std::vector<Phrase> phrases;
    } cases[] = {
        {"one phrase", {Spelled(" the ")}},
        {"the game's phrases", zumbrel::GameDictionaryPhrases()},
        {"768 phrases, some outside the area", BracketPhrases(kPhraseSlots)},
        {"bracketed bytes of either case", {Spelled("[91 a3][A0]x"), Spelled("[20][7f]")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = WriteTunedDictionaryFile(c.phrases, "9.8.7");
        EXPECT_TRUE(zumbrel::IsTunedDictionaryFile(text));
        EXPECT_NE(text.find("zumbrel-cli 9.8.7"), std::string::npos);
        EXPECT_NE(text.find("a tuned dictionary replaces the game's"), std::string::npos);
        const auto file = ReadTunedDictionaryFile(text, "dictionary.ccs");
        EXPECT_EQ(file.phrases, c.phrases);
        // Slots past the phrase list are expected to point at phrase 0.
        for (std::size_t slot = 0; slot < kPhraseSlots; ++slot) {
            EXPECT_EQ(file.slots[slot], slot < c.phrases.size() ? slot : 0) << slot;
        }
    }
    const std::string overflowing = WriteTunedDictionaryFile(BracketPhrases(kPhraseSlots), "1");
    // A full 768-phrase file carries a label for the last slot, 767.
    EXPECT_NE(overflowing.find("zumbrel_phrase_767:"), std::string::npos);
    // A file without the written header is not taken for a tuned dictionary.
    EXPECT_FALSE(zumbrel::IsTunedDictionaryFile("// A project file\n"));
}

TEST(TunedDictionaryFile, WriterRefusesWhatTheGameCannotHold) {
    // In order, these are no phrases, one phrase too many, a hand-built phrase whose only token
    // has byte 0x02, and an empty phrase.
    const std::vector<std::vector<Phrase>> bad = {
        {},
        BracketPhrases(kPhraseSlots + 1),
        {Spelled("a"), Phrase{{"[02]", std::string(1, '\x02')}}},
        {Phrase{}},
    };
    for (const auto& phrases : bad) {
        EXPECT_THROW(WriteTunedDictionaryFile(phrases, "1"), std::invalid_argument);
    }
}

// Replaces the first line of `text` that starts with `from`.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    // Searching for "\n" + `from` matches only at line starts, and never on the file's first line.
    // A last line without "\n" gets npos as `end`, and replace then takes the rest of the text.
    const std::size_t at = text.find("\n" + from);
    EXPECT_NE(at, std::string::npos) << from;
    const std::size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, to);
}

// The line number of the last line that starts with `start` (an edit that
// repeats a line is refused at the repeat).
std::size_t LineOf(const std::string& text, const std::string& start) {
    const std::size_t at = text.rfind("\n" + start);
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + at + 1, '\n')) + 1;
}

TEST(TunedDictionaryFile, RefusesABadFileWithItsLine) {
    // `first` and `second` select the first phrase's ROM line and the table line for entry 1, and
    // `label` selects the first quoted phrase line under a label. Each case edits one line of a
    // full 768-phrase file.
    const std::string good = WriteTunedDictionaryFile(BracketPhrases(kPhraseSlots), "1");
    const std::string first = "ROM[0xC8BC2D]";
    const std::string second = "ROMTBL[0xC8CDED, 4, 1]";
    const std::string label = "    \"";
    const struct {
        std::string from;
        std::string to;
        std::string message;
    } cases[] = {
        {first, "ROM[0xC8BC2D] = oops", "expected \"\"\""},
        {first, "ROM[0xC8BC2D] = \"[02][00]\"", "not made of printed"},
        {first, "ROM[0xC8BC2D] = \"[15 01][00]\"", "not made of printed"},
        {first, "ROM[0xC8BC2D] = \"[00]\"", "not made of printed"},
        {first, "ROM[0xC8BC2D] = \" the \"", "terminator"},
        {first, "ROM[0xC8BC2D] = \"" + std::string(65, 'a') + "[00]\"", "3 to 64"},
        {first, "ROM[0xC8BC2D] = \"ab[00]\"", "3 to 64"},
        {first, "ROM[0xC8BC2D] = \" the [00]", "unterminated"},
        {first, "ROM[0xC8A000] = \" the [00]\"", "phrase area"},
        {label, "    \"a/b[00]\"", "not made of printed"},
        {"zumbrel_phrase_767:", "zumbrel_phrase_766:", "defined twice"},
        {second, "ROMTBL[0xC8CDED, 4, 768] = long 0xC8BC2D", "more than 768 entries"},
        {second, "ROMTBL[0xC8CDED, 4, 0] = long 0xC8BC2D", "set twice"},
        {second, "ROMTBL[0xC8CDED, 4, 1] = long 0x7E0000", "outside banks $C0-$FF"},
        {second, "ROMTBL[0xC8CDED, 4, 1] = long 0x1C8BC2D", "outside banks $C0-$FF"},
        {second, "ROMTBL[0xC8CDED, 4, 1] = long 0xC8BC2E", "not the start of a phrase"},
        {second, "ROMTBL[0xC8CDED, 4, 1] = long nowhere", "no phrase is labelled nowhere"},
        {second, "ROMTBL[0xC8CDED, 2, 1] = long 0xC8BC2D", "4 bytes long"},
        {second, "ROMTBL[0xC8CDEE, 4, 1] = long 0xC8BC2D", "pointer table is at"},
        {second, "ROMTBL[0xC8CDED, 4, 1] = long 0xC8BC2D junk", "unexpected \"junk\""},
        {second, "print(1)", "expected \":\""},
    };
    // Each refusal must start with "path:line: ", where the line is the edited one found by
    // LineOf, and must contain the case's message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string text = Edited(good, c.from, c.to);
        try {
            ReadTunedDictionaryFile(text, "dir/dictionary.ccs");
            ADD_FAILURE() << "accepted";
        } catch (const DictionaryFileError& error) {
            const std::string expected =
                "dir/dictionary.ccs:" + std::to_string(LineOf(text, c.to)) + ": ";
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // A missing entry is found at the end of the file.
    const std::string missing = Edited(good, second, "");
    const std::size_t lines = static_cast<std::size_t>(std::count(good.begin(), good.end(), '\n'));
    EXPECT_THROW(
        {
            try {
                ReadTunedDictionaryFile(missing, "d.ccs");
            } catch (const DictionaryFileError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "d.ccs:" + std::to_string(lines) +
                              ": entry 1 of the pointer table is not set");
                throw;
            }
        },
        DictionaryFileError);
    // A file that is not a tuned dictionary at all.
    for (const std::string& other : {std::string(), good.substr(good.find('\n') + 1)}) {
        try {
            ReadTunedDictionaryFile(other, "d.ccs");
            ADD_FAILURE() << "accepted";
        } catch (const DictionaryFileError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, 27), "d.ccs:1: not a tuned dictio");
        }
    }
    // More than 768 phrases, each with its own label.
    std::string tooMany = good;
    // The labels are well formed, but the file now holds one phrase more than the table has slots.
    tooMany += "zumbrel_phrase_768:\n    \"abc[00]\"\n";
    EXPECT_THROW(ReadTunedDictionaryFile(tooMany, "d.ccs"), DictionaryFileError);
}

// Runs the real CCScript compiler on a generated file and reads the table
// back from the compiled image.
TEST(TunedDictionaryFile, CompilesToATableThatPointsAtTheChosenPhrases) {
    const char* compiler = std::getenv("ZUMBREL_CCSCRIPT_COMPILER");
    // The test is skipped when the variable is unset or empty.
    if (compiler == nullptr || *compiler == '\0') {
        GTEST_SKIP() << "ZUMBREL_CCSCRIPT_COMPILER does not name the CCScript compiler (ccc)";
    }
    namespace fs = std::filesystem;
    // The gtest seed and rand() make the folder name differ between runs.
    const fs::path dir =
        fs::temp_directory_path() /
        ("zumbrel_ccscript_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(std::rand()));
    fs::create_directories(dir);
    // All 768 slots, the last ones too many for the phrase area.
    std::vector<Phrase> phrases = zumbrel::GameDictionaryPhrases();
    // The first 700 game phrases are followed by bracket phrases for the rest of the kPhraseSlots
    // slots, so every slot has its own phrase.
    phrases.resize(700);
    for (const Phrase& phrase : BracketPhrases(kPhraseSlots - 700)) {
        phrases.push_back(phrase);
    }
    {
        // Each temporary stream is destroyed at the end of its statement, so every file is written
        // out and closed before the compiler runs.
        std::ofstream(dir / "dictionary.ccs") << WriteTunedDictionaryFile(phrases, "test");
        // A module of dialogue beside it, as in a project.
        std::ofstream(dir / "talk.ccs") << "hello:\n    \"@Hello there[91 A3].[02]\"\n";
        // A blank image of 4 MiB, the size of an expanded EarthBound image.
        std::ofstream(dir / "image.sfc", std::ios::binary) << std::string(4 << 20, '\0');
    }
    const std::string command =
        std::string(compiler) + " --nostdlibs -o '" + (dir / "image.sfc").string() +
        "' -s 0xF00000 -e 0xF0FFFF '" + (dir / "dictionary.ccs").string() + "' '" +
        (dir / "talk.ccs").string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir / "image.sfc", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The image must keep its 4 MiB size after the compiler has written into it.
    ASSERT_EQ(image.size(), std::size_t{4} << 20);
    const auto byteAt = [&](std::size_t offset) {
        return static_cast<unsigned char>(image.at(offset));
    };
    std::size_t placedByCompiler = 0;
    for (std::size_t slot = 0; slot < kPhraseSlots; ++slot) {
        // An address minus 0xC00000 is its offset in the image. With the table at 0xC8CDED, as the
        // ROMTBL lines name it, slot 1 is at offset 0x8CDF1.
        const std::size_t entry = (zumbrel::kPhraseTableAddress - 0xC00000) + 4 * slot;
        // Each entry is four bytes, least significant first.
        const std::uint32_t pointer = byteAt(entry) | byteAt(entry + 1) << 8 |
                                      byteAt(entry + 2) << 16 |
                                      static_cast<std::uint32_t>(byteAt(entry + 3)) << 24;
        // Pointers in banks $C0-$FF map inside the image; at() throws on any offset past its end.
        ASSERT_GE(pointer, 0xC00000u) << slot;
        ASSERT_LE(pointer, 0xFFFFFFu) << slot;
        std::string bytes;
        // The phrase's bytes are read up to its 0 terminator.
        for (std::size_t at = pointer - 0xC00000; byteAt(at) != 0; ++at) {
            bytes += static_cast<char>(byteAt(at));
        }
        EXPECT_EQ(bytes, zumbrel::PhraseBytes(phrases[slot < phrases.size() ? slot : 0]))
            << "entry " << slot;
        const bool inArea = pointer >= zumbrel::kPhraseAreaAddress &&
                            pointer < zumbrel::kPhraseAreaAddress + zumbrel::kPhraseAreaBytes;
        // A pointer outside the phrase area belongs to a phrase the compiler placed on its own.
        placedByCompiler += inArea ? 0 : 1;
        EXPECT_TRUE(inArea || pointer >= 0xF00000) << "entry " << slot;
    }
    // At least one phrase must have been placed outside the area, which shows that the overflowing
    // phrases were compiled too.
    EXPECT_GT(placedByCompiler, 0u);
    fs::remove_all(dir);
}

} // namespace
