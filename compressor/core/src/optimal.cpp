#include "zumbrel/optimal.h"

#include "zumbrel/dictionary.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

class PhraseAutomaton {
public:
    static const PhraseAutomaton& Instance() {
        static const PhraseAutomaton automaton;
        return automaton;
    }

    // Byte -> character class; 0 for a byte that occurs in no phrase.
    std::array<std::uint8_t, 256> byteClass{};
    unsigned classCount = 1;
    // Transition table indexed by state * classCount + class.
    std::vector<std::uint16_t> next;
    // The phrases that end at a state: entries outEntry[outBegin[s]] up to
    // outEntry[outBegin[s + 1]], longest first.
    std::vector<std::uint32_t> outBegin;
    std::vector<std::uint16_t> outEntry;
    std::array<std::uint8_t, kDictionarySize> length{};

private:
    PhraseAutomaton();
};

PhraseAutomaton::PhraseAutomaton() {
    const auto dictionary = CompressionDictionary();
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

    // Trie of every phrase.
    std::vector<std::vector<std::int32_t>> child(1, std::vector<std::int32_t>(classCount, -1));
    std::vector<std::vector<std::uint16_t>> out(1);
    for (std::size_t e = 0; e < kDictionarySize; ++e) {
        std::int32_t s = 0;
        for (const char c : dictionary[e].phrase) {
            const unsigned cls = byteClass[static_cast<unsigned char>(c)];
            if (child[s][cls] < 0) {
                child[s][cls] = static_cast<std::int32_t>(child.size());
                child.emplace_back(classCount, -1);
                out.emplace_back();
            }
            s = child[s][cls];
        }
        out[s].push_back(static_cast<std::uint16_t>(e));
    }

    // Breadth-first: failure links, full output lists, dense transitions.
    // A node's own phrase is longer than any inherited one, so each list
    // stays ordered from the longest phrase to the shortest.
    const std::size_t nodes = child.size();
    if (nodes > std::numeric_limits<std::uint16_t>::max()) {
        throw std::logic_error("automaton too large");
    }
    std::vector<std::int32_t> fail(nodes, 0);
    next.assign(nodes * classCount, 0);
    std::vector<std::int32_t> order{0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int32_t s = order[k];
        for (unsigned cls = 1; cls < classCount; ++cls) {
            const std::int32_t c = child[s][cls];
            const std::size_t at = static_cast<std::size_t>(s) * classCount + cls;
            if (c >= 0) {
                next[at] = static_cast<std::uint16_t>(c);
                fail[c] = s == 0 ? 0 : next[static_cast<std::size_t>(fail[s]) * classCount + cls];
                const auto& inherited = out[fail[c]];
                out[c].insert(out[c].end(), inherited.begin(), inherited.end());
                order.push_back(c);
            } else if (s != 0) {
                next[at] = next[static_cast<std::size_t>(fail[s]) * classCount + cls];
            }
        }
    }
    outBegin.reserve(nodes + 1);
    for (std::size_t s = 0; s < nodes; ++s) {
        outBegin.push_back(static_cast<std::uint32_t>(outEntry.size()));
        outEntry.insert(outEntry.end(), out[s].begin(), out[s].end());
    }
    outBegin.push_back(static_cast<std::uint32_t>(outEntry.size()));
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Length of the bracketed code at the start of text ("[" hexadecimal pairs
// separated by single spaces "]"), or 0.
std::size_t TypedCodeAt(std::string_view text) {
    std::size_t i = 1;
    while (i + 2 < text.size() && IsHexDigit(text[i]) && IsHexDigit(text[i + 1])) {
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

    // Appends the cheapest form of a segment that holds phrase bytes only.
    void Segment(std::string_view segment, std::string& out);

private:
    const PhraseAutomaton& ac_;
    std::vector<std::uint32_t> cost_;
    std::vector<std::uint16_t> choice_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> picks_;
};

void PathFinder::Segment(std::string_view segment, std::string& out) {
    const std::size_t n = segment.size();
    if (cost_.size() < n + 1) {
        cost_.resize(n + 1);
        choice_.resize(n + 1);
    }
    std::uint32_t* const cost = cost_.data();
    std::uint16_t* const choice = choice_.data();
    const std::uint16_t* const next = ac_.next.data();
    const std::uint32_t* const outBegin = ac_.outBegin.data();
    const std::uint16_t* const outEntry = ac_.outEntry.data();
    const unsigned classes = ac_.classCount;

    cost[0] = 0;
    std::uint32_t state = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        state = next[state * classes + ac_.byteClass[static_cast<unsigned char>(segment[j - 1])]];
        std::uint32_t best = cost[j - 1] + 1;
        std::uint16_t pick = kLiteral;
        for (std::uint32_t k = outBegin[state]; k < outBegin[state + 1]; ++k) {
            const std::uint16_t e = outEntry[k];
            const std::uint32_t candidate = cost[j - ac_.length[e]] + 2;
            if (candidate < best) {
                best = candidate;
                pick = e;
            }
        }
        cost[j] = best;
        choice[j] = pick;
    }

    // Walk the choices back from the end, then write the segment forward.
    picks_.clear();
    for (std::size_t j = n; j > 0;) {
        const std::uint16_t e = choice[j];
        if (e == kLiteral) {
            --j;
        } else {
            j -= ac_.length[e];
            picks_.emplace_back(static_cast<std::uint32_t>(j), e);
        }
    }
    const auto dictionary = CompressionDictionary();
    std::size_t from = 0;
    for (auto it = picks_.rbegin(); it != picks_.rend(); ++it) {
        out.append(segment.substr(from, it->first - from));
        out.append(dictionary[it->second].code);
        from = it->first + ac_.length[it->second];
    }
    out.append(segment.substr(from));
}

} // namespace

std::string CompressOptimal(std::string_view text) {
    const PhraseAutomaton& ac = PhraseAutomaton::Instance();
    PathFinder finder(ac);
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        std::size_t end = p;
        while (end < n && ac.byteClass[static_cast<unsigned char>(text[end])] != 0) {
            ++end;
        }
        if (end > p) {
            finder.Segment(text.substr(p, end - p), out);
        }
        if (end == n) {
            break;
        }
        // A typed code is kept whole: its pairs are its bytes in the game,
        // and a phrase put inside it would spend more.
        const std::size_t keep =
            text[end] == '[' ? std::max<std::size_t>(1, TypedCodeAt(text.substr(end))) : 1;
        out.append(text.substr(end, keep));
        p = end + keep;
    }
    return out;
}

} // namespace zumbrel
