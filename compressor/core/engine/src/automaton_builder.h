#pragma once

// Builds the automata's tables from a dictionary; see automaton.h for what
// each holds. Run by the automaton writer at build time for the game's
// dictionary and by PhraseDictionary for a dictionary given at run time.

#include "automaton.h"

#include "zumbrel/dictionary.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zumbrel {

// The tables of Automaton, held.
struct AutomatonTables {
    std::array<std::uint8_t, 256> byteClass{};
    std::vector<std::uint16_t> next;
    unsigned classBits = automaton::kClassBits;
    std::vector<std::uint8_t> outCount;
    std::vector<std::int32_t> outValue;
    std::uint32_t firstOutputState = 0;
    std::vector<std::uint8_t> length;
    std::vector<std::uint8_t> shadowed;
    std::vector<std::uint64_t> maskLow;
    std::vector<std::uint64_t> maskHigh;
    std::vector<std::uint64_t> maskLead;
    std::vector<std::uint64_t> code8;
    std::vector<std::uint64_t> codeByMark;
};

// The tables of PathAutomaton, held.
struct PathTables {
    std::array<std::uint8_t, 256> byteClass{};
    std::vector<std::uint16_t> next;
    unsigned classBits = automaton::kClassBits;
    std::vector<std::uint32_t> records;
    std::vector<std::uint32_t> extra;
    std::vector<std::uint8_t> length;
    std::vector<std::uint64_t> spareAndCode;
};

// Each entry's code is seven characters ("[15 01]"), its phrase
// kMinPhraseLength to detail::kMaxPhraseLength bytes for the engine's
// tables and to kMaxPathPhraseLength for the path tables; the entries are
// applied in their order. Throw std::logic_error when the dictionary does
// not fit the tables' layout (a phrase too short or too long, too many
// entries, states or distinct bytes, too many phrases ending at one state).
AutomatonTables BuildEngineTables(std::span<const DictionaryEntry> entries);
PathTables BuildPathTables(std::span<const DictionaryEntry> entries);

// Views of held tables; valid while the tables are.
Automaton ViewOf(const AutomatonTables& tables);
PathAutomaton ViewOf(const PathTables& tables);

} // namespace zumbrel
