#include "zumbrel/engine.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/engine_detail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zumbrel {

std::string ReplaceAll(std::string_view text, std::string_view phrase, std::string_view code) {
    std::string out;
    if (phrase.empty()) {
        return std::string(text);
    }
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t hit = text.find(phrase); hit != std::string_view::npos;
         hit = text.find(phrase, from)) {
        out.append(text.substr(from, hit - from));
        out.append(code);
        from = hit + phrase.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string CompressReference(std::string_view text) {
    std::string current(text);
    for (const DictionaryEntry& entry : CompressionDictionary()) {
        current = ReplaceAll(current, entry.phrase, entry.code);
    }
    return current;
}

// How the single scan gives the result of 765 replace-all passes:
//
// A code that a pass inserts consists of brackets, hexadecimal digits and a
// space, and no phrase holds a bracket or a digit or occurs inside a code. So
// an inserted code never takes part in a later match, and two pieces of the
// original text never meet across one. The occurrences that entry e replaces
// are therefore occurrences in the ORIGINAL text: scanning left to right, an
// occurrence of e is replaced when its span overlaps no span replaced by an
// earlier entry and no span that e itself replaced further left.
//
// The engine finds every occurrence of every phrase with one Aho-Corasick
// scan, sorts the occurrences by (entry, start) with a counting sort, and
// accepts them in that order on a coverage map. It works window by window:
// a byte that occurs in no phrase (a line break, a digit, a bracket, any
// non-ASCII byte, ...) cannot lie inside an occurrence, so windows end at such
// a byte where one is near. In a long run without one, a window commits the
// decisions of its first part only and looks kLookahead bytes further (see
// engine_detail.h).
namespace {

constexpr unsigned kClassBits = 6;
constexpr unsigned kClassCount = 1u << kClassBits;
constexpr unsigned kEntryBits = 10;
constexpr std::uint32_t kEntryMask = (1u << kEntryBits) - 1;
static_assert(kDictionarySize <= kEntryMask + 1);
// The most phrases that end at one state of the automaton.
constexpr std::size_t kOutSlots = 4;

class Automaton {
public:
    static const Automaton& Instance() {
        static const Automaton automaton;
        return automaton;
    }

    // Byte -> character class; 0 for a byte that occurs in no phrase.
    std::array<std::uint8_t, 256> byteClass{};
    // Transition table indexed by (state << kClassBits) | class.
    std::vector<std::uint16_t> next;
    // Per state, the phrases that end there: outCount[s] of them, each as
    // outValue[s * kOutSlots + k] = entry - (length << kEntryBits), so that
    // ((i + 1) << kEntryBits) + value packs (start, entry) of an occurrence
    // ending at byte i. Unused slots hold 0; the scan writes all slots of a
    // state and keeps outCount[s] of them, without a branch.
    std::vector<std::uint8_t> outCount;
    std::vector<std::int32_t> outValue;

    std::array<std::uint8_t, kDictionarySize> length{};
    std::array<bool, kDictionarySize> shadowed{};
    // Per entry: which of the 16 bytes from an occurrence's start it covers.
    std::array<std::uint64_t, kDictionarySize> maskLow{};
    std::array<std::uint64_t, kDictionarySize> maskHigh{};
    // Per entry: its seven-character code and a zero byte.
    std::array<std::uint64_t, kDictionarySize> code8{};

private:
    Automaton();
};

Automaton::Automaton() {
    const auto dictionary = CompressionDictionary();

    unsigned classes = 1;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        const std::string_view phrase = dictionary[e].phrase;
        if (phrase.empty() || phrase.size() > detail::kMaxPhraseLength) {
            throw std::logic_error("dictionary phrase length out of range");
        }
        length[e] = static_cast<std::uint8_t>(phrase.size());
        std::array<unsigned char, 16> bytes{};
        std::fill_n(bytes.begin(), phrase.size(), 0xFF);
        std::memcpy(&maskLow[e], bytes.data(), 8);
        std::memcpy(&maskHigh[e], bytes.data() + 8, 8);
        if (dictionary[e].code.size() != 7) {
            throw std::logic_error("dictionary code is not seven characters long");
        }
        std::memcpy(&code8[e], dictionary[e].code.data(), 7);
        for (std::size_t earlier = 0; earlier < e && !shadowed[e]; ++earlier) {
            shadowed[e] = phrase.find(dictionary[earlier].phrase) != std::string_view::npos;
        }
        for (const char c : phrase) {
            auto& cls = byteClass[static_cast<unsigned char>(c)];
            if (cls == 0) {
                cls = static_cast<std::uint8_t>(classes++);
            }
        }
    }
    if (classes > kClassCount) {
        throw std::logic_error("too many distinct characters in the dictionary");
    }

    // Trie of the phrases that can match at all.
    struct Node {
        std::array<std::int32_t, kClassCount> child;
        std::int32_t fail = 0;
        std::vector<std::uint16_t> out;
    };
    std::vector<Node> nodes(1);
    nodes[0].child.fill(-1);
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        if (shadowed[e]) {
            continue;
        }
        std::int32_t s = 0;
        for (const char c : dictionary[e].phrase) {
            const unsigned cls = byteClass[static_cast<unsigned char>(c)];
            if (nodes[s].child[cls] < 0) {
                nodes[s].child[cls] = static_cast<std::int32_t>(nodes.size());
                nodes.emplace_back();
                nodes.back().child.fill(-1);
            }
            s = nodes[s].child[cls];
        }
        nodes[s].out.push_back(static_cast<std::uint16_t>(e));
    }

    // Breadth-first: failure links, full output lists, dense transitions.
    std::vector<std::array<std::int32_t, kClassCount>> go(nodes.size());
    std::vector<std::int32_t> order{0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int32_t s = order[k];
        for (unsigned cls = 0; cls < kClassCount; ++cls) {
            const std::int32_t child = nodes[s].child[cls];
            if (cls == 0) {
                go[s][cls] = 0;
            } else if (child >= 0) {
                go[s][cls] = child;
                nodes[child].fail = s == 0 ? 0 : go[nodes[s].fail][cls];
                const auto& inherited = nodes[nodes[child].fail].out;
                nodes[child].out.insert(nodes[child].out.end(), inherited.begin(), inherited.end());
                order.push_back(child);
            } else {
                go[s][cls] = s == 0 ? 0 : go[nodes[s].fail][cls];
            }
        }
    }

    if (nodes.size() > 0xFFFF) {
        throw std::logic_error("automaton too large");
    }
    next.assign(nodes.size() << kClassBits, 0);
    outCount.assign(nodes.size(), 0);
    outValue.assign(nodes.size() * kOutSlots, 0);
    for (std::size_t s = 0; s < nodes.size(); ++s) {
        for (unsigned cls = 0; cls < kClassCount; ++cls) {
            next[(s << kClassBits) | cls] = static_cast<std::uint16_t>(go[s][cls]);
        }
        if (nodes[s].out.size() > kOutSlots) {
            throw std::logic_error("too many phrases end at one state");
        }
        outCount[s] = static_cast<std::uint8_t>(nodes[s].out.size());
        for (std::size_t k = 0; k < nodes[s].out.size(); ++k) {
            const std::uint16_t e = nodes[s].out[k];
            outValue[s * kOutSlots + k] =
                static_cast<std::int32_t>(e) - static_cast<std::int32_t>(length[e] << kEntryBits);
        }
    }
}

// The number of zero bytes at the front of eight bytes of the coverage map.
std::size_t FreeBytes(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(word)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(word)) / 8;
    }
}

// One step of the automaton at byte i of a stream: every phrase that ends
// there is written as ((i + 1) << kEntryBits) + value; `found` counts them.
inline void Step(const Automaton& ac, std::uint32_t& state, unsigned char byte, std::size_t i,
                 std::uint32_t* occ, std::size_t& found) {
    state = ac.next[(state << kClassBits) | ac.byteClass[byte]];
    const auto base = static_cast<std::uint32_t>((i + 1) << kEntryBits);
    const std::int32_t* value = ac.outValue.data() + state * kOutSlots;
#if defined(__SSE2__)
    static_assert(kOutSlots == 4);
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(occ + found),
                     _mm_add_epi32(values, _mm_set1_epi32(static_cast<int>(base))));
#else
    for (std::size_t k = 0; k < kOutSlots; ++k) {
        occ[found + k] = base + static_cast<std::uint32_t>(value[k]);
    }
#endif
    found += ac.outCount[state];
}

// Scans bytes[0, middle) into firstOcc and bytes[middle, end) into secondOcc,
// both from the root state, interleaved. Returns the two counts.
std::pair<std::size_t, std::size_t> ScanTwo(const Automaton& ac, const unsigned char* bytes,
                                            std::size_t middle, std::size_t end,
                                            std::uint32_t* firstOcc, std::uint32_t* secondOcc) {
    std::uint32_t firstState = 0;
    std::uint32_t secondState = 0;
    std::size_t firstFound = 0;
    std::size_t secondFound = 0;
    const std::size_t together = std::min(middle, end - middle);
    for (std::size_t i = 0; i < together; ++i) {
        Step(ac, firstState, bytes[i], i, firstOcc, firstFound);
        Step(ac, secondState, bytes[middle + i], middle + i, secondOcc, secondFound);
    }
    for (std::size_t i = together; i < middle; ++i) {
        Step(ac, firstState, bytes[i], i, firstOcc, firstFound);
    }
    for (std::size_t i = middle + together; i < end; ++i) {
        Step(ac, secondState, bytes[i], i, secondOcc, secondFound);
    }
    return {firstFound, secondFound};
}

// Buffers for one window, allocated once per call.
class Workspace {
public:
    explicit Workspace(std::size_t windowCapacity)
        : occurrences_(windowCapacity * kOutSlots + 2 * kOutSlots),
          starts_(windowCapacity * kOutSlots + kOutSlots),
          covered_(windowCapacity + detail::kMaxPhraseLength), startEntry_(windowCapacity),
          emitted_(windowCapacity / 3 * 7 + 64 + 8) {}

    // Decides every occurrence inside text[a, w) and appends the text from a
    // up to the first position at or after b that no accepted span covers.
    // Returns that position.
    std::size_t Process(const Automaton& ac, std::string_view text, std::size_t a, std::size_t b,
                        std::size_t w, std::string& out);

private:
    std::vector<std::uint32_t> occurrences_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint8_t> covered_;
    std::vector<std::uint16_t> startEntry_;
    std::vector<char> emitted_;
    std::array<std::uint32_t, kDictionarySize> bucketEnd_{};
};

std::size_t Workspace::Process(const Automaton& ac, std::string_view text, std::size_t a,
                               std::size_t b, std::size_t w, std::string& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + a;
    const std::size_t span = w - a;

    // 1. All occurrences, in order of their end. The automaton is at its
    // root right behind a break byte, so the window is cut behind one near
    // its middle and both halves are scanned in one loop: the two lookup
    // chains run side by side.
    std::size_t middle = span / 2;
    while (middle > span / 4 && ac.byteClass[bytes[middle - 1]] != 0) {
        --middle;
    }
    if (middle <= span / 4) {
        middle = span;
    }
    std::uint32_t* const firstOcc = occurrences_.data();
    std::uint32_t* const secondOcc = firstOcc + middle * kOutSlots + kOutSlots;
    const auto [firstFound, secondFound] = ScanTwo(ac, bytes, middle, span, firstOcc, secondOcc);

    // 2. Counting sort by entry; stable, so each entry's starts stay ascending.
    std::array<std::uint32_t, kDictionarySize> count{};
    const std::span<const std::uint32_t> parts[] = {{firstOcc, firstFound},
                                                    {secondOcc, secondFound}};
    for (const auto& part : parts) {
        for (const std::uint32_t o : part) {
            ++count[o & kEntryMask];
        }
    }
    std::uint32_t sum = 0;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        bucketEnd_[e] = sum;
        sum += count[e];
    }
    std::uint32_t* starts = starts_.data();
    for (const auto& part : parts) {
        for (const std::uint32_t o : part) {
            starts[bucketEnd_[o & kEntryMask]++] = o >> kEntryBits;
        }
    }

    // 3. Accept in (entry, start) order where the span is still free.
    std::uint8_t* covered = covered_.data();
    std::memset(covered, 0, span + detail::kMaxPhraseLength);
    std::uint32_t begin = 0;
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        const std::uint32_t end = bucketEnd_[e];
        const std::uint64_t low = ac.maskLow[e];
        const std::uint64_t high = ac.maskHigh[e];
        const std::uint8_t length = ac.length[e];
        for (std::uint32_t k = begin; k < end; ++k) {
            std::uint8_t* at = covered + starts[k];
            std::uint64_t w0;
            std::uint64_t w1;
            std::memcpy(&w0, at, 8);
            std::memcpy(&w1, at + 8, 8);
            if (((w0 & low) | (w1 & high)) == 0) {
                w0 |= low;
                w1 |= high;
                std::memcpy(at, &w0, 8);
                std::memcpy(at + 8, &w1, 8);
                // The first byte of an accepted span holds its length.
                at[0] = length;
                startEntry_[starts[k]] = static_cast<std::uint16_t>(e);
            }
        }
        begin = end;
    }

    // 4. Emit: uncovered bytes as they are, each accepted span as its code.
    // Eight bytes at a time: the coverage map says how many of them are
    // still free before the next accepted span.
    const char* source = text.data() + a;
    char* const first = emitted_.data();
    char* dest = first;
    std::size_t p = 0;
    const std::size_t commit = b - a;
    while (p < commit) {
        std::size_t free = 0;
        if (commit - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, covered + p, 8);
            std::memcpy(dest, source + p, 8);
            free = FreeBytes(word);
        } else {
            while (p + free < commit && covered[p + free] == 0) {
                dest[free] = source[p + free];
                ++free;
            }
        }
        dest += free;
        p += free;
        if (p < commit && covered[p] != 0) {
            // Eight bytes are written, seven kept: the buffer has room
            // behind its end.
            std::memcpy(dest, &ac.code8[startEntry_[p]], 8);
            dest += 7;
            p += covered[p];
        }
    }
    out.append(first, static_cast<std::size_t>(dest - first));
    return a + p;
}

} // namespace

namespace detail {

bool IsShadowed(std::size_t entry) {
    return Automaton::Instance().shadowed.at(entry);
}

std::string CompressChunked(std::string_view text, std::size_t chunk) {
    const Automaton& ac = Automaton::Instance();
    chunk = std::clamp<std::size_t>(chunk, 1, std::size_t{1} << 20);
    const std::size_t n = text.size();

    std::string out;
    Workspace workspace(std::min(n, chunk + kLookahead));

    const auto isBreak = [&](std::size_t i) {
        return ac.byteClass[static_cast<unsigned char>(text[i])] == 0;
    };
    std::size_t a = 0;
    while (a < n) {
        const std::size_t limit = a + chunk;
        std::size_t b = n;
        std::size_t w = n;
        if (limit < n) {
            // Prefer to end the window right behind a break byte: then every
            // decision in it is final. Look back to half a chunk, then ahead.
            std::size_t q = limit;
            const std::size_t lowest = a + (chunk + 1) / 2;
            while (q > lowest && !isBreak(q - 1)) {
                --q;
            }
            if (q > lowest) {
                b = w = q;
            } else {
                const std::size_t far = std::min(n, limit + kLookahead);
                q = limit;
                while (q < far && !isBreak(q)) {
                    ++q;
                }
                if (q < far) {
                    b = w = q + 1;
                } else if (far == n) {
                    b = w = n;
                } else {
                    b = limit;
                    w = far;
                }
            }
        }
        const bool firstWindow = a == 0;
        a = workspace.Process(ac, text, a, b, w, out);
        if (firstWindow && a < n) {
            // Room for the whole result, estimated from the first window's
            // growth, so that the result is rarely moved while it grows.
            const double growth = static_cast<double>(out.size()) / static_cast<double>(a);
            out.reserve(static_cast<std::size_t>(static_cast<double>(n) * growth * 1.05) + 64);
        }
    }
    return out;
}

} // namespace detail

std::string Compress(std::string_view text) {
    return detail::CompressChunked(text, detail::kDefaultChunk);
}

} // namespace zumbrel
