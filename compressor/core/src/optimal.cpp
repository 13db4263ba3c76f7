#include "zumbrel/optimal.h"

#include "zumbrel/dictionary.h"

#include "hex_digit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zumbrel {

// The shortest path is found segment by segment. A byte that occurs in no
// phrase (a line break, a digit, a bracket, "?", any non-ASCII byte, ...)
// lies on every path as itself, so the text between two such bytes is one
// independent problem. Inside a segment an Aho-Corasick automaton over all
// phrases reports, at each position, the phrases that end there; the best
// cost of the prefix ending there is the better of "previous best plus one
// literal" and "best before the phrase plus two" for each of them.
namespace {

constexpr std::uint16_t kLiteral = std::numeric_limits<std::uint16_t>::max();
constexpr unsigned kClassBits = 6;
constexpr unsigned kClassCount = 1u << kClassBits;
// Phrases that end at one state, looked at without a branch; the few states
// with more keep the rest in a list of their own.
constexpr std::size_t kSlots = 4;
// The cost of a position not yet reached: an unused slot points at it.
constexpr std::uint32_t kUnreached = 1u << 30;

// A phrase that ends at a state: its entry and length, packed.
constexpr std::uint32_t Packed(std::size_t entry, std::size_t length) {
    return static_cast<std::uint32_t>(entry << 8 | length);
}

class PhraseAutomaton {
public:
    static const PhraseAutomaton& Instance() {
        static const PhraseAutomaton automaton;
        return automaton;
    }

    // Byte -> character class; 0 for a byte that occurs in no phrase.
    std::array<std::uint8_t, 256> byteClass{};
    // Transition table indexed by (state << kClassBits) | class.
    std::vector<std::uint16_t> next;
    // The phrases that end at a state, longest first, as Packed(entry,
    // length): the first kSlots in slots[s * kSlots ...] (an unused slot has
    // length 0), the others in extra[extraBegin[s] ... extraBegin[s + 1]).
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> extraBegin;
    std::vector<std::uint32_t> extra;
    std::array<std::uint8_t, kDictionarySize> length{};

private:
    PhraseAutomaton();
};

PhraseAutomaton::PhraseAutomaton() {
    const auto dictionary = CompressionDictionary();
    unsigned classCount = 1;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        const std::string_view phrase = dictionary[e].phrase;
        if (phrase.empty() || phrase.size() > 255) {
            throw std::logic_error("dictionary phrase length out of range");
        }
        length[e] = static_cast<std::uint8_t>(phrase.size());
        for (const char c : phrase) {
            auto& cls = byteClass[static_cast<unsigned char>(c)];
            if (cls == 0) {
                cls = static_cast<std::uint8_t>(classCount++);
            }
        }
    }
    if (classCount > kClassCount) {
        throw std::logic_error("too many distinct characters in the dictionary");
    }

    // Trie of every phrase.
    std::vector<std::vector<std::int32_t>> child(1, std::vector<std::int32_t>(classCount, -1));
    std::vector<std::vector<std::uint16_t>> ends(1);
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        std::int32_t s = 0;
        for (const char c : dictionary[e].phrase) {
            const unsigned cls = byteClass[static_cast<unsigned char>(c)];
            if (child[s][cls] < 0) {
                child[s][cls] = static_cast<std::int32_t>(child.size());
                child.emplace_back(classCount, -1);
                ends.emplace_back();
            }
            s = child[s][cls];
        }
        ends[s].push_back(static_cast<std::uint16_t>(e));
    }

    // Breadth-first: failure links, full output lists, dense transitions.
    // A node's own phrase is longer than any inherited one, so each list
    // stays ordered from the longest phrase to the shortest.
    const std::size_t nodes = child.size();
    if (nodes > std::numeric_limits<std::uint16_t>::max()) {
        throw std::logic_error("automaton too large");
    }
    std::vector<std::int32_t> fail(nodes, 0);
    next.assign(nodes << kClassBits, 0);
    std::vector<std::int32_t> order{0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int32_t s = order[k];
        for (unsigned cls = 1; cls < classCount; ++cls) {
            const std::int32_t c = child[s][cls];
            const std::size_t at = (static_cast<std::size_t>(s) << kClassBits) | cls;
            if (c >= 0) {
                next[at] = static_cast<std::uint16_t>(c);
                fail[c] =
                    s == 0 ? 0 : next[(static_cast<std::size_t>(fail[s]) << kClassBits) | cls];
                const auto& inherited = ends[fail[c]];
                ends[c].insert(ends[c].end(), inherited.begin(), inherited.end());
                order.push_back(c);
            } else if (s != 0) {
                next[at] = next[(static_cast<std::size_t>(fail[s]) << kClassBits) | cls];
            }
        }
    }
    slots.assign(nodes * kSlots, Packed(0, 0));
    extraBegin.reserve(nodes + 1);
    for (std::size_t s = 0; s < nodes; ++s) {
        extraBegin.push_back(static_cast<std::uint32_t>(extra.size()));
        for (std::size_t k = 0; k < ends[s].size(); ++k) {
            const std::uint16_t e = ends[s][k];
            (k < kSlots ? slots[s * kSlots + k] : extra.emplace_back()) = Packed(e, length[e]);
        }
    }
    extraBegin.push_back(static_cast<std::uint32_t>(extra.size()));
}

// Length of the bracketed code at the start of text ("[" hexadecimal pairs
// separated by single spaces "]"), or 0.
std::size_t TypedCodeAt(std::string_view text) {
    std::size_t i = 1;
    while (i + 2 < text.size() && HexValue(text[i]) >= 0 && HexValue(text[i + 1]) >= 0) {
        i += 2;
        if (text[i] == ']') {
            return i + 1;
        }
        if (text[i] != ' ') {
            return 0;
        }
        ++i;
    }
    return 0;
}

class PathFinder {
public:
    explicit PathFinder(const PhraseAutomaton& ac) : ac_(ac) {}

    // Appends the cheapest form of a segment that holds phrase bytes only;
    // states[j] is the automaton's state after segment[j].
    void Segment(std::string_view segment, const std::uint16_t* states, std::string& out);

private:
    const PhraseAutomaton& ac_;
    std::vector<std::uint32_t> cost_;
    std::vector<std::uint16_t> choice_;
    std::vector<char> written_;
};

void PathFinder::Segment(std::string_view segment, const std::uint16_t* states, std::string& out) {
    const std::size_t n = segment.size();
    if (cost_.size() < n + 1) {
        cost_.resize(n + 1);
        choice_.resize(n + 1);
        // A code is seven characters for at least three.
        written_.resize(n / 3 * 7 + 8);
    }
    std::uint32_t* const cost = cost_.data();
    std::uint16_t* const choice = choice_.data();
    const std::uint32_t* const slots = ac_.slots.data();
    const std::uint32_t* const extraBegin = ac_.extraBegin.data();

    cost[0] = 0;
    std::uint32_t previous = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        const std::uint32_t state = states[j - 1];
        // An unused slot has length 0 and so reads this mark.
        cost[j] = kUnreached;
        // The cheapest phrase ending here, as cost << 16 | entry; the
        // candidates do not depend on each other, and only the last
        // comparison waits for the previous position.
        const auto key = [&](std::uint32_t packed) {
            return static_cast<std::uint64_t>(cost[j - (packed & 0xFF)] + 2) << 16 | packed >> 8;
        };
        const std::uint32_t* const slot = slots + state * kSlots;
        std::uint64_t cheapest =
            std::min(std::min(key(slot[0]), key(slot[1])), std::min(key(slot[2]), key(slot[3])));
        for (std::uint32_t k = extraBegin[state]; k < extraBegin[state + 1]; ++k) {
            cheapest = std::min(cheapest, key(ac_.extra[k]));
        }
        const std::uint32_t literal = previous + 1;
        const auto phrase = static_cast<std::uint32_t>(cheapest >> 16);
        // On a tie the character stays as it is. Chosen by a mask: which one
        // wins is unpredictable, and a branch would often be mispredicted.
        const std::uint32_t code = 0u - static_cast<std::uint32_t>(phrase < literal);
        const std::uint32_t best = literal ^ ((literal ^ phrase) & code);
        const std::uint32_t pick =
            kLiteral ^ ((kLiteral ^ static_cast<std::uint32_t>(cheapest & 0xFFFF)) & code);
        cost[j] = best;
        choice[j] = static_cast<std::uint16_t>(pick);
        previous = best;
    }

    // Walk the choices back from the end, writing the segment from its end.
    const auto dictionary = CompressionDictionary();
    char* const end = written_.data() + written_.size();
    char* at = end;
    for (std::size_t j = n; j > 0;) {
        const std::uint16_t e = choice[j];
        if (e == kLiteral) {
            *--at = segment[--j];
        } else {
            at -= 7;
            std::memcpy(at, dictionary[e].code.data(), 7);
            j -= ac_.length[e];
        }
    }
    out.append(at, static_cast<std::size_t>(end - at));
}

// The automaton's state after every byte of a block of text, which starts
// behind a byte that occurs in no phrase. The state goes back to the root at
// every such byte, so the block is cut behind one near its middle and both
// halves are walked in one loop: the lookups of one half wait for memory
// while those of the other go on.
void States(const PhraseAutomaton& ac, std::string_view block, std::uint16_t* states) {
    const std::size_t n = block.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::uint16_t* const next = ac.next.data();
    const std::uint8_t* const byteClass = ac.byteClass.data();
    std::size_t middle = n / 2;
    while (middle > 0 && byteClass[bytes[middle - 1]] != 0) {
        --middle;
    }
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    const std::size_t together = std::min(middle, n - middle);
    for (std::size_t i = 0; i < together; ++i) {
        first = next[(first << kClassBits) | byteClass[bytes[i]]];
        second = next[(second << kClassBits) | byteClass[bytes[middle + i]]];
        states[i] = static_cast<std::uint16_t>(first);
        states[middle + i] = static_cast<std::uint16_t>(second);
    }
    for (std::size_t i = together; i < middle; ++i) {
        first = next[(first << kClassBits) | byteClass[bytes[i]]];
        states[i] = static_cast<std::uint16_t>(first);
    }
    for (std::size_t i = middle + together; i < n; ++i) {
        second = next[(second << kClassBits) | byteClass[bytes[i]]];
        states[i] = static_cast<std::uint16_t>(second);
    }
}

// The text is worked through in blocks of about this many bytes, each ending
// behind a byte that occurs in no phrase, so that the buffers stay small and
// are reused.
constexpr std::size_t kBlock = 64 * 1024;

} // namespace

std::string CompressOptimal(std::string_view text) {
    const PhraseAutomaton& ac = PhraseAutomaton::Instance();
    const auto isBreak = [&](std::size_t i) {
        return ac.byteClass[static_cast<unsigned char>(text[i])] == 0;
    };
    PathFinder finder(ac);
    std::vector<std::uint16_t> states;
    std::string out;
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        const std::size_t blockStart = p;
        std::size_t blockEnd = std::min(n, p + kBlock);
        while (blockEnd < n && !isBreak(blockEnd - 1)) {
            ++blockEnd;
        }
        if (states.size() < blockEnd - blockStart) {
            states.resize(blockEnd - blockStart);
        }
        States(ac, text.substr(blockStart, blockEnd - blockStart), states.data());
        while (p < blockEnd) {
            std::size_t end = p;
            while (end < blockEnd && !isBreak(end)) {
                ++end;
            }
            if (end > p) {
                finder.Segment(text.substr(p, end - p), states.data() + (p - blockStart), out);
            }
            if (end == blockEnd) {
                p = end;
                break;
            }
            // A typed code is kept whole: its pairs are its bytes in the
            // game, and a phrase put inside it would spend more. It may reach
            // past the block; the next block starts behind it.
            const std::size_t keep =
                text[end] == '[' ? std::max<std::size_t>(1, TypedCodeAt(text.substr(end))) : 1;
            out.append(text.substr(end, keep));
            p = end + keep;
        }
        if (blockStart == 0 && p < n) {
            // Room for the whole result, estimated from the first block.
            const double growth = static_cast<double>(out.size()) / static_cast<double>(p);
            out.reserve(static_cast<std::size_t>(static_cast<double>(n) * growth * 1.05) + 64);
        }
    }
    return out;
}

} // namespace zumbrel
