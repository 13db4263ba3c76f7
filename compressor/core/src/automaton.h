#pragma once

// The Aho-Corasick automaton over the dictionary's phrases, with the tables
// per entry that the engine needs beside it.
//
// It is built when the library is built (automaton_builder.cpp, run by the
// automaton writer) and compiled in as constant data. Building it at each
// start of a program took longer than compressing the first few hundred
// kilobytes of a script, most of it in page faults of the fresh tables.

#include "zumbrel/dictionary.h"
#include "zumbrel/engine_detail.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zumbrel {

namespace automaton {

constexpr unsigned kClassBits = 6;
constexpr unsigned kClassCount = 1u << kClassBits;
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
// The most phrases that end at one state.
constexpr std::size_t kOutSlots = 4;

static_assert(kDictionarySize <= kEntryMask + 1);
static_assert(kDictionarySize <= 1u << 14);

} // namespace automaton

struct Automaton {
    // The one built from the dictionary.
    static const Automaton& Instance();

    // Byte -> character class; 0 for a byte that occurs in no phrase.
    std::span<const std::uint8_t, 256> byteClass;
    // A byte that occurs in no phrase: no occurrence reaches across it.
    bool IsBreak(unsigned char byte) const { return byteClass[byte] == 0; }
    bool IsBreak(char byte) const { return IsBreak(static_cast<unsigned char>(byte)); }
    // Transition table indexed by (state << kClassBits) | class.
    std::span<const std::uint16_t> next;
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

    std::span<const std::uint8_t, kDictionarySize> length;
    std::span<const bool, kDictionarySize> shadowed;
    // Per entry: which of the 16 bytes from an occurrence's start it covers.
    std::span<const std::uint64_t, kDictionarySize> maskLow;
    std::span<const std::uint64_t, kDictionarySize> maskHigh;
    // maskLow as an accepted span marks the coverage map: its first byte
    // holds the span's length, the next two the entry, the others 0xFF.
    // Every covered byte is thus non-zero.
    std::span<const std::uint64_t, kDictionarySize> maskLead;
    // Per entry: its seven-character code and a zero byte.
    std::span<const std::uint64_t, kDictionarySize> code8;
    // The codes by the second and third byte of an accepted span in the
    // coverage map, less kMarkBase, which spares taking the entry apart.
    std::span<const std::uint64_t> codeByMark;
};

} // namespace zumbrel
