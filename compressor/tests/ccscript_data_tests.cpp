// The data the project reader works from: the game's pointer sites and the
// compiler's standard library.

#include "ccs_outline.h"
#include "pointer_sites.h"
#include "standard_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace
