#include "automaton_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zumbrel {

using namespace automaton;

namespace {

// The automaton before its outputs are laid out for one of the compressors.
struct PhraseAutomaton {
    std::array<std::uint8_t, 256> byteClass{};
    unsigned classBits = kClassBits;
    std::vector<std::uint16_t> next;
    // Per state, the entries whose phrases end there, longest first.
    std::vector<std::vector<std::uint16_t>> ends;
    // States where phrases end are numbered from this one on.
    std::uint32_t firstOutputState = 0;
};

// The phrases' lengths, once the entries are found to fit the tables.
std::vector<std::uint8_t> Lengths(std::span<const DictionaryEntry> entries, std::size_t longest) {
    if (entries.size() > detail::kMaxEntries) {
        throw std::logic_error("too many dictionary entries");
    }
    for (const DictionaryEntry& entry : entries) {
        if (entry.phrase.size() < kMinPhraseLength || entry.phrase.size() > longest) {
            throw std::logic_error("a phrase is longer than " + std::to_string(longest) +
                                   " characters");
        }
        if (entry.code.size() != kCodeLength) {
            throw std::logic_error("dictionary code is not seven characters long");
        }
    }
    std::vector<std::uint8_t> lengths;
    for (const DictionaryEntry& entry : entries) {
        lengths.push_back(static_cast<std::uint8_t>(entry.phrase.size()));
    }
    return lengths;
}

// 1. Byte classes: each byte that occurs in a phrase gets its own, in the
// order of first occurrence; every other byte is class 0. Rows of the
// transition table are as narrow as the classes allow.
void ByteClasses(std::span<const DictionaryEntry> entries, PhraseAutomaton& a) {
    unsigned classes = 1;
    for (const DictionaryEntry& entry : entries) {
        for (const char c : entry.phrase) {
            auto& cls = a.byteClass[static_cast<unsigned char>(c)];
            if (cls == 0) {
                cls = static_cast<std::uint8_t>(classes++);
            }
        }
    }
    a.classBits = classes <= 1u << kClassBits ? kClassBits : kWideClassBits;
}

// 2. The trie of the held phrases, built straight into the transition
// table: a trie edge never leads back to the root, so 0 means "no edge"
// until the breadth-first pass fills in the other transitions. Its size is
// the number of distinct prefixes, counted on the sorted phrases.
void BuildTrie(std::span<const DictionaryEntry> entries, std::span<const std::uint8_t> held,
               std::size_t mostStates, PhraseAutomaton& a) {
    std::vector<std::string_view> sorted;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (held[e]) {
            sorted.push_back(entries[e].phrase);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    std::size_t states = 1;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        std::size_t common = 0;
        if (k > 0) {
            const auto [mine, theirs] = std::mismatch(sorted[k].begin(), sorted[k].end(),
                                                      sorted[k - 1].begin(), sorted[k - 1].end());
            common = static_cast<std::size_t>(mine - sorted[k].begin());
        }
        states += sorted[k].size() - common;
    }
    if (states > mostStates) {
        throw std::logic_error("the phrases need " + std::to_string(states) +
                               " automaton states, more than " + std::to_string(mostStates));
    }
    a.next.assign(states << a.classBits, 0);
    a.ends.assign(states, {});
    std::uint16_t used = 1;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!held[e]) {
            continue;
        }
        std::uint32_t state = 0;
        for (const char c : entries[e].phrase) {
            std::uint16_t& edge =
                a.next[(state << a.classBits) | a.byteClass[static_cast<unsigned char>(c)]];
            if (edge == 0) {
                edge = used++;
            }
            state = edge;
        }
        // Two entries with the same phrase: the first one is found.
        if (a.ends[state].empty()) {
            a.ends[state].push_back(static_cast<std::uint16_t>(e));
        }
    }
}

// 3. Breadth-first: failure links, full output lists, dense transitions. A
// state's failure target is shallower, so it is complete when needed, and a
// state's own phrase is longer than any it inherits.
void LinkFailures(PhraseAutomaton& a) {
    const std::size_t states = a.ends.size();
    std::vector<std::uint16_t> fail(states, 0);
    std::vector<std::uint16_t> order{0};
    order.reserve(states);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t s = order[k];
        for (unsigned cls = 1; cls < 1u << a.classBits; ++cls) {
            std::uint16_t& edge = a.next[(s << a.classBits) | cls];
            const std::uint16_t fallback =
                s == 0 ? 0 : a.next[(static_cast<std::uint32_t>(fail[s]) << a.classBits) | cls];
            if (edge == 0) {
                edge = fallback;
                continue;
            }
            const std::uint16_t child = edge;
            fail[child] = fallback;
            const std::vector<std::uint16_t>& inherited = a.ends[fallback];
            a.ends[child].insert(a.ends[child].end(), inherited.begin(), inherited.end());
            order.push_back(child);
        }
    }
}

// 4. Renumbering: states without output first (the root stays 0), then the
// others. The transition table is renumbered where it stands, since it is
// by far the largest: targets first, then its rows moved along the cycles
// of the renumbering.
void PutOutputStatesLast(PhraseAutomaton& a) {
    const std::size_t states = a.ends.size();
    std::vector<std::uint16_t> renamed(states);
    std::uint16_t number = 0;
    for (const bool withOutput : {false, true}) {
        if (withOutput) {
            a.firstOutputState = number;
        }
        for (std::size_t state = 0; state < states; ++state) {
            if (!a.ends[state].empty() == withOutput) {
                renamed[state] = number++;
            }
        }
    }
    for (std::uint16_t& target : a.next) {
        target = renamed[target];
    }
    std::vector<bool> moved(states, false);
    const std::size_t width = std::size_t{1} << a.classBits;
    std::vector<std::uint16_t> carried(width);
    const auto row = [&](std::size_t state) { return a.next.begin() + (state << a.classBits); };
    for (std::size_t start = 0; start < states; ++start) {
        if (moved[start]) {
            continue;
        }
        std::copy_n(row(start), width, carried.begin());
        for (std::size_t to = renamed[start];; to = renamed[to]) {
            std::swap_ranges(carried.begin(), carried.end(), row(to));
            moved[to] = true;
            if (to == start) {
                break;
            }
        }
    }
    std::vector<std::vector<std::uint16_t>> ends(states);
    for (std::size_t state = 0; state < states; ++state) {
        ends[renamed[state]] = std::move(a.ends[state]);
    }
    a.ends = std::move(ends);
}

// The automaton of the held phrases, with at most `mostStates` states.
PhraseAutomaton BuildAutomaton(std::span<const DictionaryEntry> entries,
                               std::span<const std::uint8_t> held, std::size_t mostStates) {
    PhraseAutomaton a;
    ByteClasses(entries, a);
    BuildTrie(entries, held, mostStates, a);
    LinkFailures(a);
    PutOutputStatesLast(a);
    return a;
}

// An entry is shadowed when the phrase of an earlier entry occurs in its
// own: wherever its phrase occurs, the earlier one has already replaced part
// of it, so it never matches.
std::vector<std::uint8_t> Shadowed(std::span<const DictionaryEntry> entries) {
    std::vector<std::uint8_t> shadowed(entries.size(), 0);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        for (std::size_t earlier = 0; earlier < e && shadowed[e] == 0; ++earlier) {
            shadowed[e] =
                entries[e].phrase.find(entries[earlier].phrase) != std::string_view::npos ? 1 : 0;
        }
    }
    return shadowed;
}

} // namespace

AutomatonTables BuildEngineTables(std::span<const DictionaryEntry> entries) {
    AutomatonTables t;
    t.length = Lengths(entries, detail::kMaxPhraseLength);
    const std::size_t count = entries.size();
    t.maskLow.resize(count);
    t.maskHigh.resize(count);
    t.maskLead.resize(count);
    t.code8.resize(count);
    for (std::size_t e = 0; e < count; ++e) {
        std::array<unsigned char, 16> bytes{};
        std::fill_n(bytes.begin(), t.length[e], 0xFF);
        std::memcpy(&t.maskLow[e], bytes.data(), 8);
        std::memcpy(&t.maskHigh[e], bytes.data() + 8, 8);
        bytes[0] = t.length[e];
        bytes[1] = static_cast<unsigned char>(0x80 | (e & 0x7F));
        bytes[2] = static_cast<unsigned char>(0x80 | (e >> 7));
        std::memcpy(&t.maskLead[e], bytes.data(), 8);
        std::memcpy(&t.code8[e], entries[e].code.data(), kCodeLength);
        const std::size_t mark = (0x80 | (e & 0x7F)) | (0x80 | (e >> 7)) << 8;
        if (t.codeByMark.size() <= mark - kMarkBase) {
            t.codeByMark.resize(mark - kMarkBase + 1);
        }
        t.codeByMark[mark - kMarkBase] = t.code8[e];
    }
    // The emitting reads a code for every span, kept or not.
    t.codeByMark.resize(std::max<std::size_t>(t.codeByMark.size(), 1));
    t.shadowed = Shadowed(entries);

    // Only the phrases that can match; a scan record holds a state in
    // kStateBits.
    std::vector<std::uint8_t> held(count);
    for (std::size_t e = 0; e < count; ++e) {
        held[e] = t.shadowed[e] == 0 ? 1 : 0;
    }
    PhraseAutomaton a = BuildAutomaton(entries, held, kStateMask + 1);
    t.byteClass = a.byteClass;
    t.classBits = a.classBits;
    t.next = std::move(a.next);
    t.firstOutputState = a.firstOutputState;
    const std::size_t states = a.ends.size();
    t.outCount.assign(states, 0);
    t.outValue.assign(states * kOutSlots, 0);
    for (std::size_t s = 0; s < states; ++s) {
        const std::vector<std::uint16_t>& ends = a.ends[s];
        if (ends.size() > kOutSlots) {
            throw std::logic_error("more than " + std::to_string(kOutSlots) +
                                   " phrases end in one another");
        }
        t.outCount[s] = static_cast<std::uint8_t>(ends.size());
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const std::size_t e = ends[k];
            t.outValue[s * kOutSlots + k] =
                static_cast<std::int32_t>(e) - static_cast<std::int32_t>(t.length[e] << kEntryBits);
        }
    }
    return t;
}

PathTables BuildPathTables(std::span<const DictionaryEntry> entries) {
    PathTables t;
    t.length = Lengths(entries, kMaxPathPhraseLength);
    const std::size_t count = entries.size();
    t.spareAndCode.resize(count);
    for (std::size_t e = 0; e < count; ++e) {
        std::memcpy(reinterpret_cast<char*>(&t.spareAndCode[e]) + 1, entries[e].code.data(),
                    kCodeLength);
    }
    // Every phrase; a block's states are kept in 16 bits.
    const std::vector<std::uint8_t> held(count, 1);
    PhraseAutomaton a = BuildAutomaton(entries, held, 0xFFFF);
    t.byteClass = a.byteClass;
    t.classBits = a.classBits;
    t.next = std::move(a.next);
    const std::size_t states = a.ends.size();
    const auto packed = [&](std::size_t entry, std::size_t length) {
        return static_cast<std::uint32_t>(entry << 8 | length);
    };
    t.records.assign(states * kPathRecord, 0);
    for (std::size_t s = 0; s < states; ++s) {
        const std::size_t begin = t.extra.size();
        const std::vector<std::uint16_t>& ends = a.ends[s];
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const std::uint16_t e = ends[k];
            (k < kPathSlots ? t.records[s * kPathRecord + k] : t.extra.emplace_back()) =
                packed(e, t.length[e]);
        }
        if (t.extra.size() > begin) {
            t.records[s * kPathRecord + kPathSlots] = packed(begin, t.extra.size() - begin);
        }
    }
    return t;
}

Automaton ViewOf(const AutomatonTables& t) {
    return {t.byteClass,        t.next,   t.classBits, t.outCount, t.outValue,
            t.firstOutputState, t.length, t.shadowed,  t.maskLow,  t.maskHigh,
            t.maskLead,         t.code8,  t.codeByMark};
}

PathAutomaton ViewOf(const PathTables& t) {
    return {t.byteClass, t.next, t.classBits, t.records, t.extra, t.length, t.spareAndCode};
}

} // namespace zumbrel
