/*
 * A fixed table of the ROM places that hold text pointers, with lookups by address. Static asserts
 * check at compile time that the table is in address order, lies within 0xC00000..0xFFFFFF, and
 * keeps each pointer inside its record. FindPointerSite walks the table from the start and stops
 * at the first site that begins past the address. It returns the first site whose pointer bytes
 * hold the address, so two fields of one table, which share a start, are each tested.
 */
#include "pointer_sites.h"

#include <array>

namespace zumbrel {

namespace {

// The HiROM bounds; FindPointerSite turns away any address outside them before scanning.
constexpr std::uint32_t kLowestAddress = 0xC00000;
constexpr std::uint32_t kHighestAddress = 0xFFFFFF;

// A pointer loaded by code: `LDA #low; STA dp; LDA #high`, as `_asmptr`
// patches it (the low half at +1, the bank half at +6).
constexpr std::uint32_t kLoadToDirectPage = 8;
// The same with `STA abs`: the bank half at +7.
constexpr std::uint32_t kLoadToAbsolute = 9;

// One patched pointer of `size` bytes; recordSize stays 0, so Holds counts every byte of it.
constexpr PointerSite Code(std::uint32_t address, std::uint32_t size, PointerSiteUse use,
                           std::string_view what) {
    return {address, size, use, what};
}

// The covered size is records × recordSize: the item table's 254 records of 39 bytes cover 9906
// bytes from 0xD55000, with the pointer at bytes 35..38 of each.
constexpr PointerSite Table(std::uint32_t address, std::uint32_t records, std::uint32_t recordSize,
                            std::uint32_t pointerOffset, std::uint32_t pointerSize,
                            PointerSiteUse use, std::string_view what) {
    return {address, records * recordSize, use, what, recordSize, pointerOffset, pointerSize};
}

constexpr auto I = PointerSiteUse::Interpreter;
constexpr auto R = PointerSiteUse::Raw;

// From the game's disassembly and the ROM map that CoilSnake builds its
// tables from. Sorted by address; two fields of one table are two sites
// over the same range.
constexpr std::array kSites{
    Code(0xC06B29, kLoadToDirectPage, I, "the script run when the screen refreshes (on_refresh)"),
    Code(0xC13BE9, kLoadToDirectPage, I, "the text shown when checking finds nothing (on_check)"),
    Code(0xC1FEA4, kLoadToDirectPage, I, "the script that starts a new game (newgame_startup)"),
    Table(0xC3FD8D, 10, 4, 0, 4, I, "the attract mode's text pointers"),
    Code(0xC49DBD, kLoadToDirectPage, R, "the coffee scene's text"),
    Code(0xC49DC9, kLoadToDirectPage, R, "the tea scene's text"),
    Table(0xC49EA4, 8, 4, 0, 4, R, "the flyover text pointers"),
    Table(0xC4A309, 10, 4, 0, 4, I, "the prayer texts of the last battle"),
    Code(0xC4F252, kLoadToAbsolute, R, "the credits' staff text"),
    Table(0xC8CDED, 768, 4, 0, 4, R, "the dictionary's phrase pointers"),
    Table(0xCCFFD5, 1, 4, 0, 4, R, "a text pointer read outside the interpreter"),
    Table(0xCF8985, 1584, 17, 9, 4, I, "the sprite table's first text pointer (sprite_link)"),
    Table(0xCF8985, 1584, 17, 13, 4, I, "the sprite table's second text pointer"),
    Table(0xD55000, 254, 39, 35, 4, I, "the item table's help text pointer"),
    Table(0xD57AAE, 6, 31, 27, 4, I, "the telephone contacts' text pointer"),
    Table(0xD57B68, 318, 12, 4, 4, I, "the battle action table's text pointer"),
    Table(0xD58A50, 54, 15, 11, 4, I, "the PSI table's text pointer"),
    Table(0xD59589, 231, 94, 45, 4, I, "the enemy table's encounter text pointer"),
    Table(0xD59589, 231, 94, 49, 4, I, "the enemy table's death text pointer"),
    Table(0xD5F645, 10, 20, 10, 3, I, "the timed delivery table's success text pointer"),
    Table(0xD5F645, 10, 20, 13, 3, I, "the timed delivery table's failure text pointer"),
};

constexpr bool InRange(const PointerSite& site) {
    // Summed in 64 bits so that a site near the top cannot wrap; its end may be exactly 0x1000000.
    return site.address >= kLowestAddress &&
           std::uint64_t{site.address} + site.size <= std::uint64_t{kHighestAddress} + 1;
}

// FindPointerSite's early break relies on this order.
constexpr bool Sorted() {
    for (std::size_t i = 1; i < kSites.size(); ++i) {
        if (kSites[i].address < kSites[i - 1].address) {
            return false;
        }
    }
    return true;
}

constexpr bool WellFormed() {
    for (const PointerSite& site : kSites) {
        if (!InRange(site) || site.size == 0) {
            return false;
        }
        // A table must hold whole records, and its pointer must end within one record.
        if (site.recordSize != 0 && (site.size % site.recordSize != 0 ||
                                     site.pointerOffset + site.pointerSize > site.recordSize)) {
            return false;
        }
    }
    return true;
}

static_assert(Sorted(), "pointer sites must stay in address order");
static_assert(WellFormed(), "a pointer site lies outside the ROM or its records");

bool Holds(const PointerSite& site, std::uint32_t address) {
    if (address < site.address || address - site.address >= site.size) {
        return false;
    }
    if (site.recordSize == 0) {
        return true;
    }
    // For the sprite table (record 17), the address 0xCF8985 + 17 + 10 gives inRecord 10. That is
    // inside the field at offset 9 (10 − 9 = 1 < 4) but not the one at offset 13, which the scan
    // tries next.
    const std::uint32_t inRecord = (address - site.address) % site.recordSize;
    return inRecord >= site.pointerOffset && inRecord - site.pointerOffset < site.pointerSize;
}

} // namespace

std::span<const PointerSite> PointerSites() {
    return kSites;
}

std::optional<PointerSite> FindPointerSite(std::uint32_t address) {
    // Checked first so that no address outside the ROM reaches the scan.
    if (address < kLowestAddress || address > kHighestAddress) {
        return std::nullopt;
    }
    for (const PointerSite& site : kSites) {
        // Sites are sorted by start, so none from here on can begin at or below the address.
        if (site.address > address) {
            break;
        }
        if (Holds(site, address)) {
            return site;
        }
    }
    return std::nullopt;
}

} // namespace zumbrel
