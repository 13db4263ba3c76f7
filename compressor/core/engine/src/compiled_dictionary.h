#pragma once

// What a PhraseDictionary holds: its entries, their codes spelled out, and
// the automata of both compressors, either the game's compiled-in ones or
// ones built from the entries.

#include "automaton.h"
#include "automaton_builder.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/phrase_dictionary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zumbrel::detail {

struct CompiledDictionary {
    // With the game's tables when `game`, else with tables built from the
    // entries (which must have been checked).
    CompiledDictionary(std::vector<PhraseEntry> entries, bool game);

    std::vector<PhraseEntry> entries;
    std::vector<std::string> codes;
    // Entry by code less PhraseDictionary::kFirstCode, or -1.
    std::array<std::int16_t, kMaxEntries> byCode;
    // Why the table-order engine cannot take the entries (phrases too long,
    // too many states); empty when it can.
    std::string engineRefusal;
    std::unique_ptr<const AutomatonTables> engineTables;
    std::unique_ptr<const PathTables> pathTables;
    // Absent when engineRefusal says why.
    std::optional<Automaton> engine;
    PathAutomaton path;
};

} // namespace zumbrel::detail
