#pragma once

// The Aho-Corasick automata over a dictionary's phrases, with the tables per
// entry that the two compressors need beside them.
//
// Both are made by one builder (automaton_builder.cpp). For the game's
// dictionary the build runs it (through the automaton writer) and compiles
// the tables in as constant data: building them at each start of a program
// took longer than compressing the first few hundred kilobytes of a script,
// most of it in page faults of the fresh tables. A dictionary given at run
// time has its tables built when it is made (compiled_dictionary.h).
//
// Words for the stretches of text that the compressors work on:
//   piece   what CompressInPieces() hands to its caller, cut with SafeCut()
//   half    one of two parts of a text or block cut near its middle, behind a
//           break byte: the halves of CompressInTwoTo(), the two halves of a
//           block whose shortest paths are found side by side
//   window  what the table-order engine decides at once: the bytes whose
//           result it keeps and the look-ahead behind them
//   chunk   the most bytes a window keeps where no break is near
//   block   what the fewest-bytes search works through at once
//   lane    one of the four parts of a window or block that are scanned side
//           by side (lane_scan.h)
//   run     the dialogue of a CCScript string between two codes, which is
//           compressed on its own (ccscript.cpp)
//   group   a bracketed group of hexadecimal pairs typed in the text, "[1C 02]"
//   break   a byte that occurs in no phrase: no occurrence reaches across it

#include "engine_detail.h"

#include "zumbrel/dictionary.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zumbrel {

namespace automaton {

// A transition table's row holds 1 << kClassBits classes, enough for the
// game's dictionary; one given at run time with more distinct bytes has rows
// of 1 << kWideClassBits.
constexpr unsigned kClassBits = 6;
constexpr unsigned kWideClassBits = 8;
constexpr unsigned kEntryBits = 10;
constexpr std::uint32_t kEntryMask = (1u << kEntryBits) - 1;
// Each phrase is at least this long, so that an accepted span has room for
// its length and its entry in the engine's coverage map.
constexpr std::size_t kMinPhraseLength = 3;
constexpr std::size_t kCodeLength = 7;
// The second and third byte of an accepted span in the coverage map for
// entry 0, read as a little-endian number.
constexpr std::size_t kMarkBase = 0x8080;
// A state of the automaton fits in this many bits.
constexpr unsigned kStateBits = 12;
constexpr std::uint32_t kStateMask = (1u << kStateBits) - 1;
// The most phrases that end at one state of the engine's automaton.
constexpr std::size_t kOutSlots = 4;
// The fewest-bytes search: phrases that end at one state, looked at without
// a branch; the few states with more keep the rest in a list of their own. A
// state's record is these slots and one word that says where that list is.
constexpr std::size_t kPathSlots = 2;
constexpr std::size_t kPathRecord = 4;
// The longest phrase of the fewest-bytes automaton. A record holds a length
// in eight bits, and the states of the longest phrases of a full dictionary
// fit a block's sixteen bits.
constexpr std::size_t kMaxPathPhraseLength = 64;

static_assert(detail::kMaxEntries <= kEntryMask + 1);
static_assert(kDictionarySize <= detail::kMaxEntries);
static_assert(kMaxPathPhraseLength <= 0xFF);
static_assert(detail::kMaxEntries * kMaxPathPhraseLength < 0xFFFF);
static_assert(detail::kMaxPhraseLength <= kMaxPathPhraseLength);

} // namespace automaton

// The table-order engine's automaton: only the phrases that can match.
struct Automaton {
    // The one built from the game's dictionary.
    static const Automaton& Instance();

    // Byte -> character class; 0 for a byte that occurs in no phrase.
    std::span<const std::uint8_t, 256> byteClass;
    // A byte that occurs in no phrase: no occurrence reaches across it.
    bool IsBreak(unsigned char byte) const { return byteClass[byte] == 0; }
    bool IsBreak(char byte) const { return IsBreak(static_cast<unsigned char>(byte)); }
    // Transition table indexed by (state << classBits) | class.
    std::span<const std::uint16_t> next;
    unsigned classBits;
    // Per state, the phrases that end there: outCount[s] of them, each as
    // outValue[s * kOutSlots + k] = entry - (length << kEntryBits), so that
    // ((i + 1) << kEntryBits) + value packs (start, entry) of an occurrence
    // ending at byte i. Unused slots hold 0, so that all slots of a state
    // can be copied without a branch. Entries whose phrase contains an
    // earlier entry's phrase (shadowed ones) are left out: they never match.
    std::span<const std::uint8_t> outCount;
    std::span<const std::int32_t> outValue;
    // States are numbered so that those where phrases end come last, from
    // this one on: a scan tells them by number, without a lookup.
    std::uint32_t firstOutputState;

    // Per entry, as many as the dictionary has.
    std::span<const std::uint8_t> length;
    // Non-zero for an entry that contains an earlier entry's phrase.
    std::span<const std::uint8_t> shadowed;
    // Which of the 16 bytes from an occurrence's start it covers.
    std::span<const std::uint64_t> maskLow;
    std::span<const std::uint64_t> maskHigh;
    // maskLow as an accepted span marks the coverage map: its first byte
    // holds the span's length, the next two the entry, the others 0xFF.
    // Every covered byte is thus non-zero.
    std::span<const std::uint64_t> maskLead;
    // Its seven-character code and a zero byte.
    std::span<const std::uint64_t> code8;
    // The codes by the second and third byte of an accepted span in the
    // coverage map, less kMarkBase, which spares taking the entry apart.
    std::span<const std::uint64_t> codeByMark;

    std::size_t EntryCount() const { return length.size(); }
};

// The fewest-bytes search's automaton: every phrase.
struct PathAutomaton {
    // The one built from the game's dictionary.
    static const PathAutomaton& Instance();

    std::span<const std::uint8_t, 256> byteClass;
    bool IsBreak(unsigned char byte) const { return byteClass[byte] == 0; }
    bool IsBreak(char byte) const { return IsBreak(static_cast<unsigned char>(byte)); }
    std::span<const std::uint16_t> next;
    unsigned classBits;
    // The phrases that end at a state, longest first, as (entry << 8 |
    // length): the first kPathSlots in records[s * kPathRecord ...] (an
    // unused slot has length 0); records[s * kPathRecord + kPathSlots] is
    // 0, or for a state with more phrases (begin << 8 | count) of the others
    // in `extra`.
    std::span<const std::uint32_t> records;
    std::span<const std::uint32_t> extra;
    // Per entry: its length, and a spare byte followed by its
    // seven-character code, so that the code is written backwards with one
    // eight-byte store whose first byte falls on memory not written yet.
    std::span<const std::uint8_t> length;
    std::span<const std::uint64_t> spareAndCode;
};

} // namespace zumbrel
