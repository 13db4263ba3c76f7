#include "automaton_builder.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/engine_detail.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace zumbrel {

using namespace automaton;

AutomatonTables BuildAutomaton() {
    AutomatonTables t;

    const auto dictionary = CompressionDictionary();

    unsigned classes = 1;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        const std::string_view phrase = dictionary[e].phrase;
        if (phrase.size() < kMinPhraseLength || phrase.size() > detail::kMaxPhraseLength) {
            throw std::logic_error("dictionary phrase length out of range");
        }
        t.length[e] = static_cast<std::uint8_t>(phrase.size());
        std::array<unsigned char, 16> bytes{};
        std::fill_n(bytes.begin(), phrase.size(), 0xFF);
        std::memcpy(&t.maskLow[e], bytes.data(), 8);
        std::memcpy(&t.maskHigh[e], bytes.data() + 8, 8);
        bytes[0] = t.length[e];
        bytes[1] = static_cast<unsigned char>(0x80 | (e & 0x7F));
        bytes[2] = static_cast<unsigned char>(0x80 | (e >> 7));
        std::memcpy(&t.maskLead[e], bytes.data(), 8);
        if (dictionary[e].code.size() != kCodeLength) {
            throw std::logic_error("dictionary code is not seven characters long");
        }
        std::memcpy(&t.code8[e], dictionary[e].code.data(), 7);
        const std::size_t mark = (0x80 | (e & 0x7F)) | (0x80 | (e >> 7)) << 8;
        if (t.codeByMark.size() <= mark - kMarkBase) {
            t.codeByMark.resize(mark - kMarkBase + 1);
        }
        t.codeByMark[mark - kMarkBase] = t.code8[e];
        for (const char c : phrase) {
            auto& cls = t.byteClass[static_cast<unsigned char>(c)];
            if (cls == 0) {
                cls = static_cast<std::uint8_t>(classes++);
            }
        }
    }
    if (classes > kClassCount) {
        throw std::logic_error("too many distinct characters in the dictionary");
    }

    // An entry is shadowed when the phrase of an earlier entry occurs in its
    // own: wherever its phrase occurs, the earlier one has already replaced
    // part of it, so it never matches and the automaton leaves it out.
    std::vector<std::string_view> searched;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        const std::string_view phrase = dictionary[e].phrase;
        for (std::size_t earlier = 0; earlier < e && !t.shadowed[e]; ++earlier) {
            t.shadowed[e] = phrase.find(dictionary[earlier].phrase) != std::string_view::npos;
        }
        if (!t.shadowed[e]) {
            searched.push_back(phrase);
        }
    }

    // The trie of the phrases searched for, built straight into the
    // transition table: a trie edge never leads back to the root, so 0 means
    // "no edge" until the breadth-first pass below fills in the other
    // transitions. Its size is the number of distinct prefixes, counted on
    // the sorted phrases.
    std::sort(searched.begin(), searched.end());
    std::size_t states = 1;
    for (std::size_t k = 0; k < searched.size(); ++k) {
        std::size_t common = 0;
        if (k > 0) {
            const auto [mine, theirs] =
                std::mismatch(searched[k].begin(), searched[k].end(), searched[k - 1].begin(),
                              searched[k - 1].end());
            common = static_cast<std::size_t>(mine - searched[k].begin());
        }
        states += searched[k].size() - common;
    }
    if (states > kStateMask + 1 || states > 0xFFFF) {
        throw std::logic_error("automaton too large");
    }
    t.next.assign(states << kClassBits, 0);
    t.outCount.assign(states, 0);
    t.outValue.assign(states * kOutSlots, 0);

    std::uint16_t used = 1;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        if (t.shadowed[e]) {
            continue;
        }
        std::uint32_t state = 0;
        for (const char c : dictionary[e].phrase) {
            std::uint16_t& edge =
                t.next[(state << kClassBits) | t.byteClass[static_cast<unsigned char>(c)]];
            if (edge == 0) {
                edge = used++;
            }
            state = edge;
        }
        t.outValue[state * kOutSlots] =
            static_cast<std::int32_t>(e) - static_cast<std::int32_t>(t.length[e] << kEntryBits);
        t.outCount[state] = 1;
    }

    // Breadth-first: failure links, full output lists, dense transitions. A
    // state's failure target is shallower, so it is complete when needed.
    std::vector<std::uint16_t> fail(states, 0);
    std::vector<std::uint16_t> order{0};
    order.reserve(states);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t s = order[k];
        for (unsigned cls = 1; cls < kClassCount; ++cls) {
            std::uint16_t& edge = t.next[(s << kClassBits) | cls];
            const std::uint16_t fallback =
                s == 0 ? 0 : t.next[(static_cast<std::uint32_t>(fail[s]) << kClassBits) | cls];
            if (edge == 0) {
                edge = fallback;
                continue;
            }
            const std::uint16_t child = edge;
            fail[child] = fallback;
            const std::size_t own = t.outCount[child];
            const std::size_t inherited = t.outCount[fallback];
            if (own + inherited > kOutSlots) {
                throw std::logic_error("too many phrases end at one state");
            }
            std::copy_n(t.outValue.begin() + fallback * kOutSlots, inherited,
                        t.outValue.begin() + child * kOutSlots + own);
            t.outCount[child] = static_cast<std::uint8_t>(own + inherited);
            order.push_back(child);
        }
    }

    // Renumber: states without output first (the root stays 0), then the
    // others.
    std::vector<std::uint16_t> renamed(states);
    std::uint16_t number = 0;
    for (const bool withOutput : {false, true}) {
        if (withOutput) {
            t.firstOutputState = number;
        }
        for (std::size_t state = 0; state < states; ++state) {
            if ((t.outCount[state] != 0) == withOutput) {
                renamed[state] = number++;
            }
        }
    }
    // The transition table is renumbered where it stands, since it is by far
    // the largest: targets first, then its rows moved along the cycles of
    // the renumbering.
    for (std::uint16_t& target : t.next) {
        target = renamed[target];
    }
    std::vector<bool> moved(states, false);
    std::array<std::uint16_t, kClassCount> carried{};
    for (std::size_t start = 0; start < states; ++start) {
        if (moved[start]) {
            continue;
        }
        const auto row = [&](std::size_t state) { return t.next.begin() + (state << kClassBits); };
        std::copy_n(row(start), kClassCount, carried.begin());
        for (std::size_t to = renamed[start];; to = renamed[to]) {
            std::swap_ranges(carried.begin(), carried.end(), row(to));
            moved[to] = true;
            if (to == start) {
                break;
            }
        }
    }
    std::vector<std::uint8_t> oldCount = std::move(t.outCount);
    std::vector<std::int32_t> oldValue = std::move(t.outValue);
    t.outCount.assign(states, 0);
    t.outValue.assign(states * kOutSlots, 0);
    for (std::size_t state = 0; state < states; ++state) {
        const std::size_t to = renamed[state];
        t.outCount[to] = oldCount[state];
        std::copy_n(oldValue.begin() + state * kOutSlots, kOutSlots,
                    t.outValue.begin() + to * kOutSlots);
    }
    return t;
}

} // namespace zumbrel
