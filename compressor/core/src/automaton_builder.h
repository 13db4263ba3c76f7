#pragma once

// Builds the automaton's tables from the dictionary; see automaton.h for
// what each holds. Used at build time by the automaton writer.

#include "automaton.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zumbrel {

struct AutomatonTables {
    std::array<std::uint8_t, 256> byteClass{};
    std::vector<std::uint16_t> next;
    std::vector<std::uint8_t> outCount;
    std::vector<std::int32_t> outValue;
    std::uint32_t firstOutputState = 0;
    std::array<std::uint8_t, kDictionarySize> length{};
    std::array<bool, kDictionarySize> shadowed{};
    std::array<std::uint64_t, kDictionarySize> maskLow{};
    std::array<std::uint64_t, kDictionarySize> maskHigh{};
    std::array<std::uint64_t, kDictionarySize> maskLead{};
    std::array<std::uint64_t, kDictionarySize> code8{};
    std::vector<std::uint64_t> codeByMark;
};

// Throws std::logic_error when the dictionary does not fit the tables'
// layout (a phrase too short or too long, too many states or characters).
AutomatonTables BuildAutomaton();

} // namespace zumbrel
