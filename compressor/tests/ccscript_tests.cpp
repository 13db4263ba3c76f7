// CCScript sources: which strings are dialogue, what compression and
// expansion change there, and what they must leave alone.

#include "test_texts.h"

#include "one_file_compression.h"
#include "zumbrel/ccscript.h"
#include "zumbrel/dictionary.h"
#include "zumbrel/engine.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zumbrel::CcsError;
using zumbrel::Compress;
using zumbrel::CompressCcs;
using zumbrel::CompressOptimal;
using zumbrel::ExpandCcs;
using zumbrel::FindDialogue;

using zumbrel::testing::Rng;
using zumbrel::testing::Visible;

namespace {

// The game bytes of all dialogue strings of a source, as this reading finds
// them.
std::size_t DialogueGameBytes(std::string_view source) {
    std::size_t total = 0;
    for (const zumbrel::DialogueString& string : FindDialogue(source)) {
        total += zumbrel::GameByteCount(source.substr(string.begin, string.end - string.begin));
    }
    return total;
}

std::string TableOrder(std::string_view source) {
    return CompressCcs(source, [](std::string_view run) { return Compress(run); });
}

std::string Fewest(std::string_view source) {
    return CompressCcs(source, [](std::string_view run) { return CompressOptimal(run); });
}

// Quotes, brackets, braces, pauses and backslashes are what the lexer reads;
// a phrase that held one could turn dialogue into something else.
TEST(CcsDictionary, NoPhraseHoldsACharacterThatStringsGiveMeaningTo) {
    for (const auto& entry : zumbrel::CompressionDictionary()) {
        EXPECT_EQ(entry.phrase.find_first_of("/|[]{}\\\""), std::string_view::npos)
            << entry.code << " \"" << entry.phrase << "\"";
    }
}

struct Fixture {
    const char* rule;
    std::string source;
    std::string expected;
};

// One small source per lexical rule: " in the " is [15 01], " that " is
// [15 02] and "..." is [15 03] in table order.
TEST(CompressCcs, LexicalRules) {
    const std::vector<Fixture> fixtures = {
        {"a string standing in a label's body is dialogue",
         "l_1:\n  \"@1 in the 2...\" next\n  \"3 that 4?\" end\n",
         "l_1:\n  \"@1[15 01]2[15 03]\" next\n  \"3[15 02]4?\" end\n"},
        {"no label yet: not dialogue", "\"1 in the 2\"\nl_1: \"1 in the 2\"\n",
         "\"1 in the 2\"\nl_1: \"1[15 01]2\"\n"},
        {"comments: quotes inside start no string",
         "// say \"1 in the 2\"\n/* \"1 in the 2\"\n \"...\" */ l: \"...\" // \"...\"\n",
         "// say \"1 in the 2\"\n/* \"1 in the 2\"\n \"...\" */ l: \"[15 03]\" // \"...\"\n"},
        {"comment markers inside a string are text and pauses", "l: \"1/* in the *//\"",
         "l: \"1/*[15 01]*//\""},
        {"codes, expressions and pauses are barriers",
         "l: \"1..[10].2..{x}.3../.4..|.5 in the [10]\"",
         "l: \"1..[10].2..{x}.3../.4..|.5[15 01][10]\""},
        {"a code may hold an expression; nothing inside is matched",
         "l: \"[1C { in the }] in the [ in the ]\"", "l: \"[1C { in the }][15 01][ in the ]\""},
        {"an expression ends at its first closing brace", "l: \"{a(1}) in the \"",
         "l: \"{a(1})[15 01]\""},
        {"no phrase across two string literals", "l: \"1..\" \".2\" \"...\"",
         "l: \"1..\" \".2\" \"[15 03]\""},
        {"a string holding a backslash stays",
         "l: \"1 \\\"2\\\" in the \" \"in the \\\\ \" \"3 \\\n in the \" \"...\"",
         "l: \"1 \\\"2\\\" in the \" \"in the \\\\ \" \"3 \\\n in the \" \"[15 03]\""},
        // The compiler takes the character behind \\ or \" into the string,
        // also a quote, so this string ends only at its second quote.
        {"a string ends where the compiler ends it", "l: \"\\\\\"\" \"...\"",
         "l: \"\\\\\"\" \"[15 03]\""},
        {"strings after ! and ~ stay", "l: !\"...\" ~\"...\" \"...\"",
         "l: !\"...\" ~\"...\" \"[15 03]\""},
        {"import and insertbin paths stay",
         "import \"1 in the 2...ccs\"\nl: insertbin \"x...bin\" \"...\"",
         "import \"1 in the 2...ccs\"\nl: insertbin \"x...bin\" \"[15 03]\""},
        {"count and setcount ids stay", "l: setcount(\"a...\", 2) count(\"a...\") \"...\"",
         "l: setcount(\"a...\", 2) count(\"a...\") \"[15 03]\""},
        {"command and define bodies stay",
         "l: command say(x) \"@... {x}\"\ncommand box { \"...\" }\ndefine t = \"...\"\n\"...\"",
         "l: command say(x) \"@... {x}\"\ncommand box { \"...\" }\ndefine t = \"...\"\n\"[15 "
         "03]\""},
        {"ROM and ROMTBL writes stay",
         "l: ROM[0xC00000] = \"...\"\nROMTBL[0xC00000, 4, 2] = \"...\" \"...\"",
         "l: ROM[0xC00000] = \"...\"\nROMTBL[0xC00000, 4, 2] = \"...\" \"[15 03]\""},
        {"arguments of a call stay", "l: text(\"...\", \"...\") a.b(\"...\") goto(l) \"...\"",
         "l: text(\"...\", \"...\") a.b(\"...\") goto(l) \"[15 03]\""},
        {"branches of if and menu results are dialogue, conditions and options are not",
         "l: if flag 5 \"...\" else { \"...\" }\nif \"...\" \"...\"\n"
         "menu { \"...\": \"...\"\n default \"No...\": goto(l) }",
         "l: if flag 5 \"[15 03]\" else { \"[15 03]\" }\nif \"...\" \"[15 03]\"\n"
         "menu { \"...\": \"[15 03]\"\n default \"No...\": goto(l) }"},
        {"operands of and/or stay", "l: \"...\" and \"...\"\n\"...\"",
         "l: \"...\" and \"...\"\n\"[15 03]\""},
        {"something not understood: nothing until the next label",
         "l: a = \"...\" \"...\"\nm: \"...\"", "l: a = \"...\" \"...\"\nm: \"[15 03]\""},
        {"a byte-order mark and CR LF are kept", "\xEF\xBB\xBFl:\r\n\"...\"\r\n\"1 in the 2\"\r\n",
         "\xEF\xBB\xBFl:\r\n\"[15 03]\"\r\n\"1[15 01]2\"\r\n"},
    };
    for (const Fixture& fixture : fixtures) {
        EXPECT_EQ(Visible(TableOrder(fixture.source)), Visible(fixture.expected)) << fixture.rule;
        // Expanding gives the source back (none of them holds a dictionary
        // code of its own).
        EXPECT_EQ(Visible(ExpandCcs(fixture.expected)), Visible(fixture.source)) << fixture.rule;
    }
}

TEST(ExpandCcs, OnlyDictionaryCodesInDialogue) {
    // A string given whole to a command in a label's text may be printed by
    // it, so the project reader may have compressed it: it is expanded too;
    // one inside an expression is not.
    const std::string source = "import \"[15 01]\"\nl: \"a[15 01][15 00][15 01 02]{x}[17 FF]\" "
                               "text(\"[15 01]\") text((\"[15 01]\")) "
                               "\"x[15 03]/[15 0a][1501][15  0A]\"";
    // Every spelling the compiler reads as a dictionary code is one.
    const std::string expected = "import \"[15 01]\"\nl: \"a in the [15 00][15 01 02]{x}spi\" "
                                 "text(\" in the \") text((\"[15 01]\")) "
                                 "\"x.../ something  in the  something \"";
    EXPECT_EQ(ExpandCcs(source), expected);
}

TEST(CompressCcs, BadInputNamesTheLine) {
    struct Bad {
        std::string source;
        std::size_t line;
        std::string message;
    };
    const std::vector<Bad> cases = {
        {"l:\n\"abc", 2, "unterminated string"},
        {"l:\n\"ab\\\"", 2, "unterminated string"},
        {"l:\n\"ab\ncd\"", 2, "line break inside a string"},
        {"l:\r\n\"ab\r\ncd\"", 2, "line break inside a string"},
        {"l:\n\n/* \"ab\n", 3, "unterminated comment"},
        {"l:\n\n\"ab[10 cd\"", 3, "'[' without ']' in a string"},
        {"l: \"ab[10 {x] cd\"", 1, "'{' without '}' in a string"},
        {"l:\n\"ab{name cd\"", 2, "'{' without '}' in a string"},
        {"l:\n\"a\xFF\"", 2, "invalid UTF-8"},
        {"l:\n\n\"\xC3\"", 3, "invalid UTF-8"},
        // A backslash before CR LF continues the string, as before LF.
        {"l:\r\n\"a \\\r\n b\" \"c\r\n", 3, "line break inside a string"},
        // Line ends after a continuation count too.
        {"l:\n\"a \\\n b\" \"c\n", 3, "line break inside a string"},
        // Behind \\ or \" the compiler takes a line break into the string,
        // where the file cannot be read the same way.
        {"l:\n\"a \\\\\nb\"", 2,
         "a string whose end the compiler reads differently: \\\\ at the end of a line"},
        {"l:\n\"a \\\n b\" \"c", 3, "unterminated string"},
        {"// \xED\xA0\x80\n", 1, "invalid UTF-8"},
    };
    for (const Bad& bad : cases) {
        try {
            TableOrder(bad.source);
            ADD_FAILURE() << "no error for " << Visible(bad.source);
        } catch (const CcsError& error) {
            EXPECT_EQ(error.line(), bad.line) << Visible(bad.source);
            EXPECT_EQ(std::string(error.what()), bad.message) << Visible(bad.source);
        }
    }
    // Nesting far deeper than any script is read without running out of
    // stack, and nothing inside it is taken for dialogue.
    for (const std::string unit : {"not ", "({ if "}) {
        std::string deep = "l: ";
        for (int k = 0; k < 100000; ++k) {
            deep += unit;
        }
        deep += "\"...\"";
        EXPECT_TRUE(FindDialogue(deep).empty()) << unit;
    }

    // An open bracket outside dialogue is no concern of ours.
    EXPECT_EQ(TableOrder("command c \"[10\"\nl: \"...\""), "command c \"[10\"\nl: \"[15 03]\"");
}

// ---------------------------------------------------------------------------
// Generated sources: statements of every kind, with the ranges that are meant
// as dialogue recorded while generating.

struct Generated {
    std::string source;
    std::vector<std::pair<std::size_t, std::size_t>> dialogue;
};

class SourceGenerator {
public:
    explicit SourceGenerator(std::uint64_t seed) : rng_(seed) {}

    Generated Make(std::size_t statements) {
        out_ = {};
        const char* eol = rng_.OneIn(2) ? "\r\n" : "\n";
        bool label = false;
        for (std::size_t k = 0; k < statements; ++k) {
            switch (rng_.Below(14)) {
            case 0:
            case 1:
                out_.source += "l_" + std::to_string(k) + ":" + eol;
                label = true;
                break;
            case 2:
            case 3:
            case 4:
                String(label);
                out_.source += rng_.OneIn(2) ? " next" : "";
                break;
            case 5:
                out_.source += "if flag " + std::to_string(rng_.Below(900)) + " ";
                String(label);
                out_.source += " else ";
                String(label);
                break;
            case 6:
                out_.source += "menu {";
                out_.source += eol;
                String(false);
                out_.source += ": ";
                String(label);
                out_.source += eol;
                String(false);
                out_.source += ": goto(l_1) }";
                break;
            case 7:
                out_.source += rng_.OneIn(2) ? "text(" : "call(x.y, ";
                String(false);
                out_.source += ")";
                break;
            case 8:
                out_.source += rng_.OneIn(2) ? "define d = " : "command c(a, b) ";
                String(false);
                break;
            case 9:
                out_.source += rng_.OneIn(2) ? "ROM[0xC10000] = " : "ROMTBL[0xC1, 2, 3] = ";
                String(false);
                break;
            case 10:
                if (rng_.OneIn(2)) {
                    out_.source += "import ";
                    String(false);
                } else {
                    out_.source += "setcount(";
                    String(false);
                    out_.source += ", 4)";
                }
                break;
            case 11:
                out_.source += rng_.OneIn(2) ? "// \"" + Text() + "\"" : "/* \"" + Text() + "\" */";
                break;
            case 12:
                out_.source += rng_.OneIn(2) ? "!" : "~";
                String(false);
                break;
            default:
                out_.source.append(1, '"').append(Text()).append(" \\\" \\\\ \"");
                break;
            }
            out_.source += eol;
        }
        return out_;
    }

private:
    // Dialogue-like text with every kind of barrier, no quote, backslash or
    // line break, and no dictionary code.
    std::string Text() {
        static const char* const barriers[] = {"[10 0F]", "[1C 02 01]",        "{name(1)}", "/",
                                               "|",       "[1C {swap(x)} 01]", "[10 0f]",   "[17]"};
        std::string text;
        const std::size_t pieces = rng_.Below(8);
        for (std::size_t k = 0; k < pieces; ++k) {
            if (rng_.OneIn(4)) {
                text += barriers[rng_.Below(std::size(barriers))];
            } else {
                text += zumbrel::testing::UnbrokenPiece(rng_);
            }
        }
        return text;
    }

    void String(bool dialogue) {
        out_.source += '"';
        const std::size_t begin = out_.source.size();
        out_.source += Text();
        if (dialogue) {
            out_.dialogue.emplace_back(begin, out_.source.size());
        }
        out_.source += '"';
    }

    Rng rng_;
    Generated out_;
};

// The source with the text of every dialogue string left out.
std::string Outside(std::string_view source) {
    std::string outside;
    std::size_t from = 0;
    for (const auto& string : FindDialogue(source)) {
        outside.append(source.substr(from, string.begin - from));
        outside += "\"\"";
        from = string.end;
    }
    outside.append(source.substr(from));
    return outside;
}

TEST(CompressCcs, PropertiesOnGeneratedSources) {
    SourceGenerator generator(2026);
    for (int round = 0; round < 300; ++round) {
        const Generated generated = generator.Make(1 + round % 40);
        const std::string& source = generated.source;

        std::vector<std::pair<std::size_t, std::size_t>> found;
        for (const auto& string : FindDialogue(source)) {
            found.emplace_back(string.begin, string.end);
        }
        ASSERT_EQ(found, generated.dialogue) << source;

        for (const auto compress : {&TableOrder, &Fewest}) {
            const std::string once = compress(source);
            ASSERT_EQ(Visible(Outside(once)), Visible(Outside(source))) << source;
            ASSERT_EQ(Visible(ExpandCcs(once)), Visible(source));
            ASSERT_EQ(compress(once), once) << source;
            ASSERT_LE(DialogueGameBytes(once), DialogueGameBytes(source));
        }
        ASSERT_LE(DialogueGameBytes(Fewest(source)), DialogueGameBytes(TableOrder(source)));
    }
}

} // namespace
