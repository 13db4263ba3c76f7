// The data the project reader works from: the game's pointer sites and the
// compiler's standard library; and the generated real-shaped project.

#include "ccs_outline.h"
#include "pointer_sites.h"
#include "realistic_project.h"
#include "standard_library.h"

#include "zumbrel/project.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using zumbrel::FindPointerSite;
using zumbrel::PointerSite;
using zumbrel::PointerSites;
using zumbrel::PointerSiteUse;

namespace {

constexpr std::uint32_t kSpriteTable = 0xCF8985;
constexpr std::uint32_t kSpriteRecord = 17;

struct SiteCase {
    std::uint32_t address;
    // nullopt: the address lies in no site.
    std::optional<PointerSiteUse> use;
    // A word of the site's description, to tell two sites of one use apart.
    std::string_view whatHas;
};

TEST(PointerSitesTest, FindsTheSiteHoldingAnAddressAndNothingBeside) {
    constexpr auto I = PointerSiteUse::Interpreter;
    constexpr auto R = PointerSiteUse::Raw;
    const SiteCase cases[] = {
        // newgame_startup: _asmptr writes at +1 and +6 of the loads.
        {0xC1FEA3, std::nullopt, ""},
        {0xC1FEA4, I, "new game"},
        {0xC1FEA5, I, "new game"},
        {0xC1FEAA, I, "new game"},
        {0xC1FEAB, I, "new game"},
        {0xC1FEAC, std::nullopt, ""},
        {0xC06B2A, I, "refresh"},
        {0xC13BEF, I, "checking"},
        // The flyover table: eight pointers.
        {0xC49EA3, std::nullopt, ""},
        {0xC49EA4, R, "flyover"},
        {0xC49EC3, R, "flyover"},
        {0xC49EC4, std::nullopt, ""},
        {0xC49DBE, R, "coffee"},
        {0xC49DCF, R, "tea"},
        {0xC4F259, R, "credits"},
        // The sprite table: two pointers in each 17-byte record.
        {kSpriteTable, std::nullopt, ""},
        {kSpriteTable + 9, I, "first"},
        {kSpriteTable + 12, I, "first"},
        {kSpriteTable + 13, I, "second"},
        {kSpriteTable + 16, I, "second"},
        {kSpriteTable + kSpriteRecord, std::nullopt, ""},
        {kSpriteTable + 1583 * kSpriteRecord + 9, I, "first"},
        {kSpriteTable + 1584 * kSpriteRecord + 9, std::nullopt, ""},
        // The battle action table: text at +4, a code address at +8.
        {0xD57B68 + 4, I, "battle action"},
        {0xD57B68 + 8, std::nullopt, ""},
        {0xD59589 + 94 + 49, I, "death"},
        {0xD5F645 + 12, I, "success"},
        {0xD5F645 + 15, I, "failure"},
        {0xD5F645 + 16, std::nullopt, ""},
        // Outside the HiROM range, with no wrap-around.
        {0x000000, std::nullopt, ""},
        {0x01FEA4, std::nullopt, ""},
        {0x41FEA4, std::nullopt, ""},
        {0xBFFFFF, std::nullopt, ""},
        {0x1C1FEA4, std::nullopt, ""},
        {0xFFFFFFFF, std::nullopt, ""},
    };
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "address 0x" << c.address);
        const std::optional<PointerSite> site = FindPointerSite(c.address);
        ASSERT_EQ(site.has_value(), c.use.has_value());
        if (site) {
            EXPECT_EQ(site->use, *c.use);
            EXPECT_NE(site->what.find(c.whatHas), std::string_view::npos) << site->what;
            EXPECT_LE(site->address, c.address);
            EXPECT_LT(c.address - site->address, site->size);
        }
    }
}

// Every pointer byte of every site is found as that site: no site hides
// another, none leaves the ROM, and the table stays in address order.
TEST(PointerSitesTest, EveryPointerByteFindsItsOwnSite) {
    std::uint32_t previous = 0;
    for (const PointerSite& site : PointerSites()) {
        SCOPED_TRACE(std::string(site.what));
        EXPECT_GE(site.address, previous);
        previous = site.address;
        ASSERT_GE(site.address, 0xC00000u);
        ASSERT_LE(std::uint64_t{site.address} + site.size, 0x1000000u);
        const std::uint32_t record = site.recordSize == 0 ? site.size : site.recordSize;
        const std::uint32_t from = site.recordSize == 0 ? 0 : site.pointerOffset;
        const std::uint32_t count = site.recordSize == 0 ? site.size : site.pointerSize;
        for (std::uint32_t base = site.address; base < site.address + site.size; base += record) {
            for (std::uint32_t i = from; i < from + count; ++i) {
                const std::optional<PointerSite> found = FindPointerSite(base + i);
                ASSERT_TRUE(found.has_value()) << std::hex << base + i;
                ASSERT_EQ(found->what, site.what) << std::hex << base + i;
            }
        }
    }
}

// The commands of the standard library by name, read with the outline's
// lexer.
std::map<std::string, std::string> CommandTexts(std::string_view source) {
    zumbrel::ccs::Lexer lexer(source);
    std::map<std::string, std::string> commands;
    std::string* current = nullptr;
    for (auto token = lexer.Next(); token.kind != zumbrel::ccs::Kind::End; token = lexer.Next()) {
        if (token.kind == zumbrel::ccs::Kind::Identifier && token.text == "command") {
            token = lexer.Next();
            current = &commands[std::string(token.text)];
            continue;
        }
        if (current != nullptr) {
            *current += std::string(token.text) + " ";
        }
    }
    return commands;
}

TEST(StandardLibraryTest, HoldsTheCompilersCommandsWithTheirBodies) {
    const auto commands = CommandTexts(zumbrel::StandardLibrarySource());
    EXPECT_EQ(commands.size(), 123u);
    const std::map<std::string, std::string> expected = {
        {"goto", "( target ) \"[0A {long target}]\" "},
        {"call", "( target ) \"[08 {long target}]\" "},
        {"end", "\"[13 02]\" "},
        {"smash", "\"[1C 08 01]  \" "},
        {"hotspot_on",
         "( slot , hotspot , target ) \"[1F 66 {byte slot} {byte hotspot} {long target}]\" "},
        {"sprite_link", "( tptnum , target ) { ROMTBL [ 0xCF898E , 0x11 , tptnum ] = target } "},
        {"newgame_startup", "( target ) { _asmptr ( 0xC1FEA4 , target ) } "},
        {"on_refresh", "( target ) { _asmptr ( 0xC06B29 , target ) } "},
        {"on_check", "( target ) { _asmptr ( 0xC13BE9 , target ) } "},
        {"_asmptr", "( loc , target ) { ROMTBL [ loc , 1 , 1 ] = short [ 0 ] target ROMTBL [ loc "
                    ", 6 , 1 ] = short [ 1 ] target } "},
        {"toggle", "( num ) if isset ( num ) unset ( num ) else set ( num ) "},
        {"full", "( character ) not \"[1D 03 {byte character}]\" "},
    };
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(commands.contains(name)) << name;
        EXPECT_EQ(commands.at(name), text) << name;
    }
}

// The library's own pointer writes land in the sites that say what the
// game does with them.
TEST(StandardLibraryTest, ItsPointerWritesLandInKnownInterpreterSites) {
    for (const std::uint32_t asmSite : {0xC1FEA4u, 0xC06B29u, 0xC13BE9u}) {
        for (const std::uint32_t half : {asmSite + 1, asmSite + 6}) {
            const auto site = FindPointerSite(half);
            ASSERT_TRUE(site.has_value()) << std::hex << half;
            EXPECT_EQ(site->use, PointerSiteUse::Interpreter);
        }
    }
    for (const std::uint32_t entry : {0u, 1u, 1583u}) {
        const auto site = FindPointerSite(0xCF898E + 0x11 * entry);
        ASSERT_TRUE(site.has_value()) << entry;
        EXPECT_EQ(site->use, PointerSiteUse::Interpreter);
    }
}

// What an outline holds, by text and line rather than by offset.
std::vector<std::string> OutlineSummary(std::string_view source) {
    const zumbrel::ccs::Outline outline = zumbrel::ccs::ReadOutline(source);
    std::vector<std::string> summary;
    const auto text = [&](std::uint32_t begin, std::uint32_t end) {
        return std::string(source.substr(begin, end - begin));
    };
    for (const auto& label : outline.labels) {
        std::string ending = label.endsWithStatement ? " ends" : "";
        if (label.override != zumbrel::ccs::Override::None) {
            ending += label.override == zumbrel::ccs::Override::Raw ? " raw" : " text";
        }
        if (label.lastString != zumbrel::ccs::Label::kNone) {
            const auto& last = outline.strings[label.lastString].string;
            ending += " string " + text(last.begin, last.end);
        }
        if (label.lastCallBegin != zumbrel::ccs::Label::kNone) {
            ending += " call " + text(label.lastCallBegin, label.lastCallEnd);
        }
        summary.push_back("label " + std::string(label.Name(source)) + ":" +
                          std::to_string(label.line) + ending);
    }
    for (const auto& string : outline.strings) {
        summary.push_back("string " + text(string.string.begin, string.string.end) + ":" +
                          std::to_string(string.string.line) + " of " +
                          std::string(outline.labels[string.label].Name(source)) +
                          (string.argument ? " argument" : ""));
    }
    for (const auto& reference : outline.references) {
        summary.push_back("reference " + std::string(reference.Module(source)) + "." +
                          std::string(reference.Name(source)) + ":" +
                          std::to_string(reference.line) +
                          (reference.reach == zumbrel::ccs::Reach::Raw ? " raw" : ""));
    }
    for (const auto& evaluation : outline.evaluations) {
        summary.push_back(
            "evaluation " +
            std::string(source.substr(evaluation.begin, evaluation.end - evaluation.begin)) + ":" +
            std::to_string(evaluation.line));
    }
    return summary;
}

// A write alone on its line ("ROM[..] = goto(label)", thousands of them in a
// decompiled project's main file) is read in one go; it gives what reading
// it token by token gives (as a comment behind it makes the reader do), up
// to what the tokens after it see of it.
TEST(Outline, APlainWriteReadsAsItsTokens) {
    const std::vector<std::string> writes = {"ROM[0xC10000] = goto(l)",
                                             "ROM[0x10] = hop(a, 5, m.b)", "ROM[32]=jump( c )\r",
                                             "ROM [ 0x20 ] =\tpick(l , m)"};
    for (const std::string& write : writes) {
        const std::string before = "l: \"hi\" eob\n";
        const std::string after = "\n(l)\nm: \"a\" eob x\n";
        std::string slow = write;
        slow.insert(write.back() == '\r' ? write.size() - 1 : write.size(), " // slow");
        EXPECT_EQ(OutlineSummary(before + write + after), OutlineSummary(before + slow + after))
            << write;
    }
}

// The source with a comment behind every line but a comment's own, which
// makes the reader take each line token by token.
std::string ReadSlowly(std::string_view source) {
    std::string slow;
    for (std::size_t begin = 0; begin < source.size();) {
        const std::size_t end = std::min(source.find('\n', begin), source.size());
        const std::string_view line = source.substr(begin, end - begin);
        slow += line;
        if (!line.substr(std::min(line.find_first_not_of(' '), line.size())).starts_with("//")) {
            slow += " // slow";
        }
        if (end < source.size()) {
            slow += '\n';
        }
        begin = end + 1;
    }
    return slow;
}

// What the slowly read source's outline holds, without the comments that
// texts over several lines take in.
std::vector<std::string> SlowOutlineSummary(std::string_view source) {
    std::vector<std::string> summary = OutlineSummary(ReadSlowly(source));
    for (std::string& entry : summary) {
        for (std::size_t at; (at = entry.find(" // slow\n")) != std::string::npos;) {
            entry.erase(at, 8);
        }
    }
    return summary;
}

// Lines of plain statements (the most of a dialogue file) are read in one
// go; they give what reading them token by token gives, and so does each
// line that only looks like one.
TEST(Outline, PlainLinesReadAsTheirTokens) {
    const std::vector<std::string> sources = {
        "l: \"a\" next \"b\" name(3) end\nm:\n    \"c\" goto(l)\n",
        "l: \"a\"\nm:\nn: o: \"b\" p\n    q:\n    \"c\"\nr : goto(l)\nif: \"d\"\n",
        "l: \"a\"\n// zumbrel: raw\nm: \"b\" next\n  // zumbrel: text\nn:\n  \"c\"\n",
        "l:\n    say(\"hi {e(m.x)}\") pick2(l, m.x) goto(l, m) call(m)\n    f() eob\n",
        "l:\n    foo\n    (x)\n    bar\n    baz: \"t\"\n",
        "l:\n    goto(x) and y\n    \"s\" or t\n    isset(F)\n    or u\n",
        "l:\n    f(a,\n      b)\n    g(a,) h(flag 3) 5 ~\"n\" \"p\" m.x m.f(2)\n",
        "l:\n    \"a\\\"b\" next\n    \"{x}\" k(-1, 0x10)\nr: \"z\"\n",
        "l:\n    if isset(F) {\n        \"a\" next\n    } else \"b\" end\n    \"c\"\n    eob",
        "l:\n    menu {\n        \"Yes\": goto(l)\n        \"No\":\n            next\n    }\n",
        "ROM[1] = goto(a)\n\nROM[2] = f(b, 3)\r\nROM[3] = g(m.c)\nROMTBL[1, 2, 3] = h(d)\n"
        "ROM[4] = k(e) }\nl: { ROM[5] = goto(l)\n  ROM[6] = f(x) }\nROM[7] = f(y)\nROMX[8] = "
        "f(z)\n",
        "l: ROM[9] = f(a) g(b)\nROM[10] = f(-1, flag) \"s\"\nROM[11] = f(a.) h(c)\nm: \"t\"\n",
    };
    for (const std::string& source : sources) {
        EXPECT_EQ(OutlineSummary(source), SlowOutlineSummary(source)) << source;
    }
    const zumbrel::testing::ProjectFiles files =
        zumbrel::testing::GenerateRealisticProject(5, 200'000);
    for (const auto& [path, source] : files) {
        EXPECT_EQ(OutlineSummary(source), SlowOutlineSummary(source)) << path;
    }
}

TEST(StandardLibraryTest, BothModulesReadAsSourcesWithTheirNames) {
    const auto modules = zumbrel::StandardLibraryModules();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].name, "std");
    EXPECT_EQ(modules[0].source, zumbrel::StandardLibrarySource());
    EXPECT_EQ(modules[1].name, "stdarg");
    for (const auto& module : modules) {
        EXPECT_NO_THROW(zumbrel::ccs::ReadOutline(module.source)) << module.name;
    }
    const std::string_view arguments = zumbrel::StandardArgumentsSource();
    EXPECT_NE(arguments.find("define SND_TEXTBLIP = 7\n"), std::string_view::npos);
    EXPECT_NE(arguments.find("define EVENT_TEA = 2\n"), std::string_view::npos);
    EXPECT_NE(arguments.find("define FLOAT_BUSGUY2 = 11\n"), std::string_view::npos);
}

using zumbrel::testing::CommandUses;
using zumbrel::testing::GenerateRealisticProject;
using zumbrel::testing::ProjectFiles;

std::size_t TotalBytes(const ProjectFiles& files) {
    std::size_t bytes = 0;
    for (const auto& [path, source] : files) {
        bytes += source.size();
    }
    return bytes;
}

// Files named by an `import "path"` line, resolved against the importing
// file's folder.
std::vector<std::string> Imports(const std::string& path, const std::string& source) {
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    std::vector<std::string> imports;
    for (std::size_t at = source.find("import \""); at != std::string::npos;
         at = source.find("import \"", at + 1)) {
        const std::size_t begin = at + 8;
        std::string target = folder + source.substr(begin, source.find('"', begin) - begin);
        for (std::size_t up; (up = target.find("/../")) != std::string::npos;) {
            const std::size_t parent = target.rfind('/', up - 1);
            target.erase(parent == std::string::npos ? 0 : parent + 1,
                         up + 4 - (parent == std::string::npos ? 0 : parent + 1));
        }
        while (target.starts_with("../")) {
            target.erase(0, 3);
        }
        imports.push_back(target);
    }
    return imports;
}

TEST(RealisticProjectTest, IsAboutTwoHundredFilesAllReachedFromMain) {
    const ProjectFiles files = GenerateRealisticProject(7, 2'600'000);
    EXPECT_GE(files.size(), 190u);
    EXPECT_LE(files.size(), 220u);
    EXPECT_GT(TotalBytes(files), 2'000'000u);
    EXPECT_LT(TotalBytes(files), 3'200'000u);
    ASSERT_TRUE(files.contains("main.ccs"));
    // The only file at the top of the folder is main.ccs; every other one is
    // reached through imports, and every import names a generated file.
    std::vector<std::string> pending = {"main.ccs"};
    std::map<std::string, bool> reached;
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        if (reached[path]) {
            continue;
        }
        reached[path] = true;
        ASSERT_TRUE(files.contains(path)) << path;
        for (const std::string& imported : Imports(path, files.at(path))) {
            pending.push_back(imported);
        }
    }
    for (const auto& [path, source] : files) {
        EXPECT_TRUE(reached[path]) << path;
        EXPECT_EQ(path.find('/') == std::string::npos, path == "main.ccs") << path;
    }
    // One goto line in main.ccs per label of the dialogue.
    const std::string& main = files.at("main.ccs");
    std::size_t gotoLines = 0;
    for (std::size_t at = main.find("] = goto("); at != std::string::npos;
         at = main.find("] = goto(", at + 1)) {
        ++gotoLines;
    }
    std::size_t labels = 0;
    for (const auto& [path, source] : files) {
        if (path.starts_with("towns/") || path.starts_with("events/")) {
            for (std::size_t at = source.find(":\n"); at != std::string::npos;
                 at = source.find(":\n", at + 1)) {
                ++labels;
            }
        }
    }
    EXPECT_GT(labels, 3000u);
    EXPECT_GT(gotoLines, labels);
}

TEST(RealisticProjectTest, IsTheSameForASeedAndTheVariantsDifferOnlyInCommandUses) {
    const ProjectFiles called = GenerateRealisticProject(3, 300'000);
    EXPECT_EQ(called, GenerateRealisticProject(3, 300'000));
    EXPECT_NE(called, GenerateRealisticProject(4, 300'000));
    const ProjectFiles written = GenerateRealisticProject(3, 300'000, CommandUses::WrittenOut);
    ASSERT_EQ(called.size(), written.size());
    std::string file;
    std::string writtenFile;
    for (const auto& [path, source] : called) {
        if (path.find('/') != std::string::npos && !path.starts_with("lib/")) {
            file += source;
            writtenFile += written.at(path);
        }
    }
    for (const std::string_view use : {"yes_no(", "pick2(", "goto(", "\" next", "name(", "say("}) {
        EXPECT_NE(file.find(use), std::string::npos) << use;
        EXPECT_EQ(writtenFile.find(use), std::string::npos) << use;
    }
    EXPECT_NE(writtenFile.find("[09 02 {long "), std::string::npos);
    EXPECT_NE(writtenFile.find("\"[03 00]\""), std::string::npos);
    EXPECT_NE(written.at("main.ccs").find("ROMTBL[0xC1FEA4, 6, 1] = short [1] startup.begin"),
              std::string::npos);
    // The library itself and the raw texts are the same in both.
    EXPECT_EQ(called.at("lib/commands.ccs"), written.at("lib/commands.ccs"));
    EXPECT_EQ(called.at("scenes/flyover.ccs"), written.at("scenes/flyover.ccs"));
}

// Both variants read without a refusal; the dialogue of the variant with
// commands is found (the written-out one sends its labels through data
// writes of code strings, which only a reader that reads codes finds).
TEST(RealisticProjectTest, EveryFileReadsAsTheCompilerReadsIt) {
    for (const CommandUses uses : {CommandUses::Called, CommandUses::WrittenOut}) {
        const ProjectFiles files = GenerateRealisticProject(11, 400'000, uses);
        std::vector<zumbrel::ProjectFile> project;
        for (const auto& [path, source] : files) {
            project.push_back({path, source});
        }
        const zumbrel::ProjectDialogue read = zumbrel::ReadProject(project);
        std::size_t segments = 0;
        for (const zumbrel::FileDialogue& file : read.files) {
            EXPECT_FALSE(file.failed) << file.name << ":" << file.errorLine << " " << file.error;
            segments += file.segments.size();
        }
        if (uses == CommandUses::Called) {
            EXPECT_GT(segments, 1000u);
        }
    }
}

} // namespace
