#include "zumbrel/optimal.h"

#include "zumbrel/dictionary.h"

#include "bracketed_group.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zumbrel {

// How the shortest path is found: a byte that occurs in no phrase (a line
// break, a digit, a bracket, "?", any non-ASCII byte, ...) lies on every path
// as itself, since no phrase ends there or reaches over it. So the text is
// worked through in blocks that end behind such a byte, and each block in
// stretches that start behind one. An Aho-Corasick automaton over all
// phrases gives the state after each byte, and with it the phrases that end
// there; the fewest game bytes of the text up to that byte are the smaller
// of "up to the byte before, plus one" and, for each of those phrases, "up
// to the phrase's start, plus two". Walking the choices back from the end of
// a stretch gives its result.
namespace {

constexpr std::uint16_t kLiteral = std::numeric_limits<std::uint16_t>::max();
constexpr unsigned kClassBits = 6;
constexpr unsigned kClassCount = 1u << kClassBits;
// Phrases that end at one state, looked at without a branch; the few states
// with more keep the rest in a list of their own. A state's record is these
// slots and one word that says where that list is.
constexpr std::size_t kSlots = 2;
constexpr std::size_t kRecord = 4;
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
    // length): the first kSlots in records[s * kRecord ...] (an unused slot
    // has length 0); records[s * kRecord + kSlots] is 0, or for a state with
    // more phrases (begin << 8 | count) of the others in `extra`.
    std::vector<std::uint32_t> records;
    std::vector<std::uint32_t> extra;
    std::array<std::uint8_t, kDictionarySize> length{};
    // Per entry: a spare byte, then its seven-character code, so that the
    // code is written backwards with one eight-byte store whose first byte
    // falls on memory not written yet.
    std::array<std::uint64_t, kDictionarySize> spareAndCode{};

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
        if (dictionary[e].code.size() != 7) {
            throw std::logic_error("dictionary code is not seven characters long");
        }
        std::memcpy(reinterpret_cast<char*>(&spareAndCode[e]) + 1, dictionary[e].code.data(), 7);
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
    records.assign(nodes * kRecord, Packed(0, 0));
    for (std::size_t s = 0; s < nodes; ++s) {
        const std::size_t begin = extra.size();
        for (std::size_t k = 0; k < ends[s].size(); ++k) {
            const std::uint16_t e = ends[s][k];
            (k < kSlots ? records[s * kRecord + k] : extra.emplace_back()) = Packed(e, length[e]);
        }
        if (extra.size() > begin) {
            records[s * kRecord + kSlots] = Packed(begin, extra.size() - begin);
        }
    }
}

// The automaton's state after every byte of a block, which starts behind a
// byte that occurs in no phrase. The state goes back to the root at every
// such byte, so the block is cut behind such bytes into four stretches that
// are walked side by side: the lookups of one wait for memory while those of
// the others go on.
void States(const PhraseAutomaton& ac, std::string_view block, std::uint16_t* states) {
    const std::size_t n = block.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::uint16_t* const next = ac.next.data();
    const std::uint8_t* const byteClass = ac.byteClass.data();
    constexpr std::size_t kStretches = 4;
    std::array<std::size_t, kStretches + 1> start{};
    start[kStretches] = n;
    for (std::size_t k = 1; k < kStretches; ++k) {
        std::size_t at = n * k / kStretches;
        while (at > start[k - 1] && byteClass[bytes[at - 1]] != 0) {
            --at;
        }
        start[k] = at;
    }
    std::size_t shortest = n;
    for (std::size_t k = 0; k < kStretches; ++k) {
        shortest = std::min(shortest, start[k + 1] - start[k]);
    }
    // Four chains of lookups in named variables, so that each state stays
    // in a register.
    const auto step = [&](std::uint32_t state, std::size_t at) {
        state = next[(state << kClassBits) | byteClass[bytes[at]]];
        states[at] = static_cast<std::uint16_t>(state);
        return state;
    };
    std::uint32_t s0 = 0;
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    std::uint32_t s3 = 0;
    for (std::size_t i = 0; i < shortest; ++i) {
        s0 = step(s0, start[0] + i);
        s1 = step(s1, start[1] + i);
        s2 = step(s2, start[2] + i);
        s3 = step(s3, start[3] + i);
    }
    const std::array<std::uint32_t, kStretches> reached = {s0, s1, s2, s3};
    for (std::size_t k = 0; k < kStretches; ++k) {
        std::uint32_t state = reached[k];
        for (std::size_t at = start[k] + shortest; at < start[k + 1]; ++at) {
            state = step(state, at);
        }
    }
}

// The best costs and choices of one stretch of a block that starts behind a
// byte that occurs in no phrase: cost[i] is the fewest game bytes of the
// stretch's first i bytes, choice[i] the entry of the phrase that ends the
// best path there, or kLiteral.
struct Stretch {
    std::size_t begin;
    std::size_t end;
    std::uint32_t* cost;
    std::uint16_t* choice;
};

// One step of the shortest path: the byte at i (0-based in the stretch),
// whose state is `state`. `previous` is cost[i] on entry and cost[i + 1] on
// return, held by the caller so that the chain from one byte to the next
// stays in a register.
[[gnu::always_inline]] inline void Relax(const PhraseAutomaton& ac, const Stretch& stretch,
                                         std::size_t i, std::uint32_t state,
                                         std::uint32_t& previous) {
    std::uint32_t* const cost = stretch.cost;
    const std::size_t j = i + 1;
    // An unused slot has length 0 and so reads this mark.
    cost[j] = kUnreached;
    // The cheapest phrase ending here, as cost << 16 | entry; the candidates
    // do not depend on each other, and only the last comparison waits for
    // the previous position.
    const auto key = [&](std::uint32_t packed) {
        return static_cast<std::uint64_t>(cost[j - (packed & 0xFF)] + 2) << 16 | packed >> 8;
    };
    const std::uint32_t* const record = ac.records.data() + state * kRecord;
    std::uint64_t cheapest = std::min(key(record[0]), key(record[1]));
    if (const std::uint32_t more = record[kSlots]; more != 0) {
        for (std::uint32_t k = more >> 8; k < (more >> 8) + (more & 0xFF); ++k) {
            cheapest = std::min(cheapest, key(ac.extra[k]));
        }
    }
    const std::uint32_t literal = previous + 1;
    const auto phrase = static_cast<std::uint32_t>(cheapest >> 16);
    // On a tie the character stays as it is. The entry is chosen by a mask:
    // which one wins is unpredictable, and a branch would often be
    // mispredicted.
    const std::uint32_t code = 0u - static_cast<std::uint32_t>(phrase < literal);
    previous = std::min(literal, phrase);
    cost[j] = previous;
    stretch.choice[j] = static_cast<std::uint16_t>(
        kLiteral ^ ((kLiteral ^ static_cast<std::uint32_t>(cheapest & 0xFFFF)) & code));
}

// The text is worked through in blocks of about this many bytes, each ending
// behind a byte that occurs in no phrase, so that the buffers stay small,
// stay in the cache, and are reused.
constexpr std::size_t kBlock = 32 * 1024;

class PathFinder {
public:
    explicit PathFinder(const PhraseAutomaton& ac) : ac_(ac) {}

    // Appends the cheapest form of a block.
    void Block(std::string_view block, std::string& out);

private:
    // Writes a stretch from its end backwards, from the choices, and appends
    // it: each run of characters kept as they are in one copy, then a code.
    void Emit(std::string_view block, const Stretch& stretch, std::string& out);

    const PhraseAutomaton& ac_;
    std::vector<std::uint16_t> states_;
    std::vector<std::uint32_t> cost_;
    std::vector<std::uint16_t> choice_;
    std::vector<char> written_;
};

void PathFinder::Block(std::string_view block, std::string& out) {
    const std::size_t n = block.size();
    if (states_.size() < n) {
        states_.resize(n);
        // Each stretch has its own first cost.
        cost_.resize(n + 2);
        choice_.resize(n + 2);
        // A code is seven characters for at least three.
        written_.resize(n / 3 * 7 + 16);
    }
    std::uint16_t* const states = states_.data();
    States(ac_, block, states);

    // A typed code is kept whole: its pairs are its bytes in the game, and a
    // phrase put inside it would spend more. No phrase ends inside it.
    for (std::size_t at = block.find('['); at != std::string_view::npos;
         at = block.find('[', at + 1)) {
        if (const std::size_t length = BracketedGroupAt(block.substr(at))) {
            std::fill_n(states + at, length, std::uint16_t{0});
            at += length - 1;
        }
    }

    // Every path goes through a byte that occurs in no phrase as itself, so
    // the shortest path is found in two stretches side by side, cut behind
    // such a byte near the middle.
    std::size_t middle = n / 2;
    while (middle > 0 && ac_.byteClass[static_cast<unsigned char>(block[middle - 1])] != 0) {
        --middle;
    }
    const Stretch first{0, middle, cost_.data(), choice_.data()};
    const Stretch second{middle, n, cost_.data() + middle + 1, choice_.data() + middle + 1};
    first.cost[0] = 0;
    second.cost[0] = 0;
    std::uint32_t firstCost = 0;
    std::uint32_t secondCost = 0;
    const std::size_t together = std::min(middle, n - middle);
    for (std::size_t i = 0; i < together; ++i) {
        Relax(ac_, first, i, states[i], firstCost);
        Relax(ac_, second, i, states[middle + i], secondCost);
    }
    for (std::size_t i = together; i < middle; ++i) {
        Relax(ac_, first, i, states[i], firstCost);
    }
    for (std::size_t i = together; i < n - middle; ++i) {
        Relax(ac_, second, i, states[middle + i], secondCost);
    }
    Emit(block, first, out);
    Emit(block, second, out);
}

void PathFinder::Emit(std::string_view block, const Stretch& stretch, std::string& out) {
    const std::string_view text = block.substr(stretch.begin, stretch.end - stretch.begin);
    const std::uint16_t* const choice = stretch.choice;
    char* const end = written_.data() + written_.size();
    char* at = end;
    std::size_t j = text.size();
    while (j > 0) {
        const std::size_t runEnd = j;
        // Four choices at a time: while all four keep their characters, go
        // on; otherwise the kept ones above the last code are counted off at
        // once (choice[j] is the highest of the four lanes).
        bool found = false;
        if constexpr (std::endian::native == std::endian::little) {
            while (j >= 4) {
                std::uint64_t four;
                std::memcpy(&four, choice + j - 3, 8);
                if (four != ~std::uint64_t{0}) {
                    j -= static_cast<std::size_t>(std::countl_zero(~four)) / 16;
                    found = true;
                    break;
                }
                j -= 4;
            }
        }
        while (!found && j > 0 && choice[j] == kLiteral) {
            --j;
        }
        // The run in eight-byte pieces from its end. The last piece may
        // reach up to seven bytes in front of the run: it reads text of the
        // stretch (when the run starts at least eight bytes into it) and
        // writes memory in front of `at`, which is written later or not
        // used.
        std::size_t left = runEnd - j;
        at -= left;
        const char* const from = text.data() + j;
        if (j >= 8) {
            while (left > 8) {
                left -= 8;
                std::memcpy(at + left, from + left, 8);
            }
            std::memcpy(at + left - 8, from + left - 8, 8);
        } else {
            while (left > 0) {
                --left;
                at[left] = from[left];
            }
        }
        if (j > 0) {
            const std::uint16_t e = choice[j];
            at -= 7;
            std::memcpy(at - 1, &ac_.spareAndCode[e], 8);
            j -= ac_.length[e];
        }
    }
    out.append(at, static_cast<std::size_t>(end - at));
}

} // namespace

std::string CompressOptimal(std::string_view text) {
    const PhraseAutomaton& ac = PhraseAutomaton::Instance();
    // A block ends behind a byte that occurs in no phrase and cannot lie
    // inside a typed code: not "[" and not a digit.
    const auto endsBlock = [&](std::size_t end) {
        const char last = text[end - 1];
        return ac.byteClass[static_cast<unsigned char>(last)] == 0 && last != '[' &&
               !(last >= '0' && last <= '9');
    };
    PathFinder finder(ac);
    std::string out;
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        std::size_t end = std::min(n, p + kBlock);
        while (end < n && !endsBlock(end)) {
            ++end;
        }
        // Nor inside a typed code, which may hold letters and spaces that
        // occur in no phrase ("[1C BE]", "[1C\nbe]").
        end = PastGroupAround(text, p, end);
        finder.Block(text.substr(p, end - p), out);
        if (p == 0 && end < n) {
            // Room for the whole result, estimated from the first block.
            const double growth = static_cast<double>(out.size()) / static_cast<double>(end);
            out.reserve(static_cast<std::size_t>(static_cast<double>(n) * growth * 1.05) + 64);
        }
        p = end;
    }
    return out;
}

} // namespace zumbrel
