#pragma once

// The places in the game's ROM that hold a pointer to text, as data: who
// reads the text that a pointer written there names. A CCScript project
// writes such pointers with `ROM[..]`, `ROMTBL[..]` and the standard
// library's `_asmptr`, `sprite_link`, `newgame_startup` and the like.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zumbrel {

enum class PointerSiteUse {
    // The game hands the pointer to its text interpreter: the text is
    // dialogue, with control codes and dictionary codes.
    Interpreter,
    // The pointer is read by a routine of its own (the flyover and coffee
    // scenes, the credits, the dictionary expansion ...): the text stays
    // byte for byte.
    Raw,
};

// One place, or one table of places, that holds text pointers. Addresses
// are SNES HiROM addresses as CCScript writes them (0xC00000..0xFFFFFF).
struct PointerSite {
    // The first byte of the site (of a table: of its first record).
    std::uint32_t address;
    // The bytes covered: for a table, records × record size.
    std::uint32_t size;
    PointerSiteUse use;
    // What the game does with it, for messages.
    std::string_view what;
    // For a table: the size of one record, and where the pointer lies in
    // each record. A byte of a record outside the pointer belongs to no
    // site. 0 for a site that is one pointer (every byte counts).
    std::uint32_t recordSize = 0;
    std::uint32_t pointerOffset = 0;
    std::uint32_t pointerSize = 0;
};

// Every known site, in address order.
std::span<const PointerSite> PointerSites();

// The site whose pointer bytes hold `address`, or nullopt when the address
// lies in no known site (also for any address outside 0xC00000..0xFFFFFF).
std::optional<PointerSite> FindPointerSite(std::uint32_t address);

} // namespace zumbrel
