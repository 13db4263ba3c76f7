#include "zumbrel/optimal.h"

#include "automaton.h"
#include "compiled_dictionary.h"
#include "engine_detail.h"
#include "group_interiors.h"
#include "lane_scan.h"
#include "zumbrel/bracketed_group.h"

#include "zumbrel/phrase_dictionary.h"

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
// lanes and halves that start behind one. An Aho-Corasick automaton over all
// phrases gives the state after each byte, and with it the phrases that end
// there; the fewest game bytes of the text up to that byte are the smaller
// of "up to the byte before, plus one" and, for each of those phrases, "up
// to the phrase's start, plus two". Walking the choices back from the end of
// a half gives its result.
namespace {

using namespace automaton;

constexpr std::uint16_t kLiteral = std::numeric_limits<std::uint16_t>::max();
// The cost of a position not yet reached: an unused slot points at it.
constexpr std::uint32_t kUnreached = 1u << 30;

// Keeps the automaton's state after every byte, for ScanLanes().
struct StateRecorder {
    struct Shared {};
    std::uint16_t* states;

    [[gnu::always_inline]] void Record(std::uint32_t state, std::uint32_t i, const Shared&) {
        states[i] = static_cast<std::uint16_t>(state);
    }
};

// The automaton's state after every byte of a block, which starts behind a
// byte that occurs in no phrase.
void States(const PathAutomaton& ac, std::string_view block, std::uint16_t* states) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::array<LaneBounds, kLanes> lanes =
        CutLanes(bytes, block.size(), [&](unsigned char byte) { return ac.IsBreak(byte); });
    std::array<StateRecorder, kLanes> recorders;
    for (std::size_t l = 0; l < kLanes; ++l) {
        recorders[l] = {states + lanes[l].begin};
    }
    if (ac.classBits == kClassBits) {
        ScanLanes<kClassBits>(ac.next.data(), ac.byteClass.data(), bytes, lanes, recorders,
                              StateRecorder::Shared{});
    } else {
        ScanLanes<kWideClassBits>(ac.next.data(), ac.byteClass.data(), bytes, lanes, recorders,
                                  StateRecorder::Shared{});
    }
}

// The best costs and choices of one half of a block that starts behind a
// byte that occurs in no phrase: cost[i] is the fewest game bytes of the
// half's first i bytes, choice[i] the entry of the phrase that ends the best
// path there, or kLiteral.
struct Half {
    std::size_t begin;
    std::size_t end;
    std::uint32_t* cost;
    std::uint16_t* choice;
};

// One step of the shortest path: the byte at i (0-based in the half), whose
// state is `state` and which costs `literal` game bytes kept as it is.
// `previous` is cost[i] on entry and cost[i + 1] on return, held by the
// caller so that the chain from one byte to the next stays in a register.
[[gnu::always_inline]] inline void Relax(const PathAutomaton& ac, const Half& half, std::size_t i,
                                         std::uint32_t state, std::uint32_t literal,
                                         std::uint32_t& previous) {
    std::uint32_t* const cost = half.cost;
    const std::size_t j = i + 1;
    // An unused slot has length 0 and so reads this mark.
    cost[j] = kUnreached;
    // The cheapest phrase ending here, as cost << 16 | entry; the candidates
    // do not depend on each other, and only the last comparison waits for
    // the previous position.
    const auto key = [&](std::uint32_t packed) {
        return static_cast<std::uint64_t>(cost[j - (packed & 0xFF)] + 2) << 16 | packed >> 8;
    };
    const std::uint32_t* const record = ac.records.data() + state * kPathRecord;
    std::uint64_t cheapest = std::min(key(record[0]), key(record[1]));
    if (const std::uint32_t more = record[kPathSlots]; more != 0) {
        for (std::uint32_t k = more >> 8; k < (more >> 8) + (more & 0xFF); ++k) {
            cheapest = std::min(cheapest, key(ac.extra[k]));
        }
    }
    const std::uint32_t kept = previous + literal;
    const auto phrase = static_cast<std::uint32_t>(cheapest >> 16);
    // On a tie the character stays as it is. The entry is chosen by a mask:
    // which one wins is unpredictable, and a branch would often be
    // mispredicted.
    const std::uint32_t code = 0u - static_cast<std::uint32_t>(phrase < kept);
    previous = std::min(kept, phrase);
    cost[j] = previous;
    half.choice[j] = static_cast<std::uint16_t>(
        kLiteral ^ ((kLiteral ^ static_cast<std::uint32_t>(cheapest & 0xFFFF)) & code));
}

// The text is worked through in blocks of about this many bytes, each ending
// behind a byte that occurs in no phrase, so that the buffers stay small,
// stay in the cache, and are reused.
constexpr std::size_t kBlock = 32 * 1024;

// What a dictionary given at run time needs beside its automaton, for the
// whole text: where phrases may not end (GroupInteriors()), and each byte's
// game bytes kept as it is: a character 1 (on its first byte), a line break
// 0, a bracketed group its pairs (on its "]").
struct TokenCosts {
    std::vector<std::uint8_t> interiors;
    std::vector<std::uint8_t> literal;
};

// Kept per thread: its memory is used again by the next call.
const TokenCosts& CostsOf(std::string_view text) {
    thread_local TokenCosts costs;
    MarkGroupInteriors(text, costs.interiors);
    costs.literal.resize(text.size());
    for (std::size_t p = 0; p < text.size(); ++p) {
        const auto byte = static_cast<unsigned char>(text[p]);
        costs.literal[p] = byte == '\r' || byte == '\n' || (byte >= 0x80 && byte < 0xC0) ? 0 : 1;
    }
    for (std::size_t at = text.find('['); at != std::string_view::npos;
         at = text.find('[', at + 1)) {
        std::size_t pairs = 0;
        if (const std::size_t length = BracketedGroupAt(text.substr(at), &pairs)) {
            std::fill_n(costs.literal.begin() + static_cast<std::ptrdiff_t>(at), length - 1,
                        std::uint8_t{0});
            costs.literal[at + length - 1] = static_cast<std::uint8_t>(
                std::min<std::size_t>(pairs, std::numeric_limits<std::uint8_t>::max()));
            at += length - 1;
        }
    }
    return costs;
}

class PathFinder {
public:
    explicit PathFinder(const PathAutomaton& ac) : ac_(ac) {}

    // Appends the cheapest form of a block. With `costs` (of the block's
    // bytes), the block is taken as tokens of a dictionary given at run
    // time; without, every byte costs one and a typed code is kept whole.
    void Block(std::string_view block, const TokenCosts* costs, std::size_t offset,
               std::string& out);

private:
    template <bool kTokens>
    void Halves(const std::uint16_t* states, const std::uint8_t* literal, const Half& first,
                const Half& second);
    // Writes a half from its end backwards, from the choices, and appends
    // it: each run of characters kept as they are in one copy, then a code.
    void Emit(std::string_view block, const Half& half, std::string& out);

    const PathAutomaton& ac_;
    std::vector<std::uint16_t> states_;
    std::vector<std::uint32_t> cost_;
    std::vector<std::uint16_t> choice_;
    std::vector<char> written_;
};

void PathFinder::Block(std::string_view block, const TokenCosts* costs, std::size_t offset,
                       std::string& out) {
    const std::size_t n = block.size();
    if (states_.size() < n) {
        states_.resize(n);
        // Each half has its own first cost.
        cost_.resize(n + 2);
        choice_.resize(n + 2);
        // A code is seven characters for at least three.
        written_.resize(n / 3 * 7 + 16);
    }
    std::uint16_t* const states = states_.data();
    States(ac_, block, states);

    if (costs == nullptr) {
        // A typed code is kept whole: its pairs are its bytes in the game,
        // and a phrase put inside it would spend more. No phrase ends inside
        // it.
        for (std::size_t at = block.find('['); at != std::string_view::npos;
             at = block.find('[', at + 1)) {
            if (const std::size_t length = BracketedGroupAt(block.substr(at))) {
                std::fill_n(states + at, length, std::uint16_t{0});
                at += length - 1;
            }
        }
    } else {
        // No phrase ends inside a bracketed group.
        const std::uint8_t* const interiors = costs->interiors.data() + offset;
        for (std::size_t i = 0; i < n; ++i) {
            states[i] = interiors[i] != 0 ? std::uint16_t{0} : states[i];
        }
    }

    // Every path goes through a byte that occurs in no phrase as itself, so
    // the shortest path is found in two halves side by side, cut behind such
    // a byte near the middle.
    std::size_t middle = n / 2;
    while (middle > 0 && !ac_.IsBreak(block[middle - 1])) {
        --middle;
    }
    const Half first{0, middle, cost_.data(), choice_.data()};
    const Half second{middle, n, cost_.data() + middle + 1, choice_.data() + middle + 1};
    if (costs == nullptr) {
        Halves<false>(states, nullptr, first, second);
    } else {
        Halves<true>(states, costs->literal.data() + offset, first, second);
    }
    Emit(block, first, out);
    Emit(block, second, out);
}

template <bool kTokens>
void PathFinder::Halves(const std::uint16_t* states, const std::uint8_t* literal, const Half& first,
                        const Half& second) {
    const auto cost = [&](std::size_t at) -> std::uint32_t {
        if constexpr (kTokens) {
            return literal[at];
        } else {
            return 1;
        }
    };
    const std::size_t middle = first.end;
    const std::size_t n = second.end;
    first.cost[0] = 0;
    second.cost[0] = 0;
    std::uint32_t firstCost = 0;
    std::uint32_t secondCost = 0;
    const std::size_t together = std::min(middle, n - middle);
    for (std::size_t i = 0; i < together; ++i) {
        Relax(ac_, first, i, states[i], cost(i), firstCost);
        Relax(ac_, second, i, states[middle + i], cost(middle + i), secondCost);
    }
    for (std::size_t i = together; i < middle; ++i) {
        Relax(ac_, first, i, states[i], cost(i), firstCost);
    }
    for (std::size_t i = together; i < n - middle; ++i) {
        Relax(ac_, second, i, states[middle + i], cost(middle + i), secondCost);
    }
}

void PathFinder::Emit(std::string_view block, const Half& half, std::string& out) {
    const std::string_view text = block.substr(half.begin, half.end - half.begin);
    const std::uint16_t* const choice = half.choice;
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
        // half (when the run starts at least eight bytes into it) and writes
        // memory in front of `at`, which is written later or not used.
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

// Works through the text block by block; endsBlock(end) says whether a
// block may end right before text[end].
template <typename EndsBlock>
std::string Blocks(const PathAutomaton& ac, std::string_view text, const TokenCosts* costs,
                   EndsBlock endsBlock) {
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
        finder.Block(text.substr(p, end - p), costs, p, out);
        if (p == 0) {
            detail::ReserveAsFirstPartGrew(out, end, n);
        }
        p = end;
    }
    return out;
}

} // namespace

std::string CompressOptimal(std::string_view text) {
    const PathAutomaton& ac = PathAutomaton::Instance();
    // A block ends behind a byte that occurs in no phrase and cannot lie
    // inside a typed code: not "[" and not a digit.
    return Blocks(ac, text, nullptr, [&](std::size_t end) {
        const char last = text[end - 1];
        return ac.IsBreak(last) && last != '[' && !(last >= '0' && last <= '9');
    });
}

std::string CompressOptimal(std::string_view text, const PhraseDictionary& dictionary) {
    const PathAutomaton& ac = dictionary.Compiled().path;
    const TokenCosts& costs = CostsOf(text);
    // A block ends behind a byte that occurs in no phrase and lies in no
    // bracketed group but as its "]".
    return Blocks(ac, text, &costs, [&](std::size_t end) {
        return ac.IsBreak(text[end - 1]) && costs.interiors[end - 1] == 0;
    });
}

} // namespace zumbrel
