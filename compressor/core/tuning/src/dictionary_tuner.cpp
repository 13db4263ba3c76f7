#include "zumbrel/dictionary_tuner.h"

#include "zumbrel/dictionary.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <queue>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace zumbrel {

// How the tuner works. The text tokens are numbered by spelling, and the
// dialogue becomes a list of segments (the stretches of phrase tokens
// between barriers), each a row of token numbers. The fewest game bytes of a
// segment for a set of phrases is a shortest path over it: from each
// position, one token costs its bytes and each phrase that starts there (a
// walk down a trie of the phrases) costs two.
//
// Candidates are the token n-grams that occur at least twice and could save
// bytes, counted level by level (an n-gram can only repeat where its first
// n-1 tokens repeat), the most promising kept. The tuned method then adds
// one candidate at a time, the one with the largest gain first. For each
// segment it keeps the fewest bytes up to and from every position with the
// phrases chosen so far, so the gain of a candidate is read off its
// occurrences (up to it, plus a code, plus from its end, against the
// segment's cost) without parsing anything; it is worked out again only
// when the candidate comes to the top of the queue, since gains mostly only
// shrink as phrases are added. Adding a phrase parses again only the
// segments it saves bytes in. After the slots are full, phrases that no
// longer pay for their bytes (judged by their uses on the fewest-bytes
// paths, the weakest exactly) are taken out and the slots refilled. The
// result is scored with a full parse and compared with the game's own
// dictionary, which is returned instead when it does better.
namespace {

constexpr std::uint32_t kCodeBytes = 2;
constexpr std::size_t kCandidatePool = 50000;

// The caller's progress report, told of the steps of one stage of the work
// at a time: each stage takes its part of the whole, from `from` to `to`.
class StageProgress {
public:
    explicit StageProgress(const TuningProgress& report) : report_(report) {}

    void Stage(double from, double to) {
        from_ = from;
        to_ = to;
    }
    // `fraction` of the current stage is done, and `doing` is under way.
    void Report(double fraction, std::string_view doing) const {
        if (report_) {
            report_(from_ + (to_ - from_) * std::clamp(fraction, 0.0, 1.0), doing);
        }
    }
    bool Wanted() const { return static_cast<bool>(report_); }

private:
    const TuningProgress& report_;
    double from_ = 0;
    double to_ = 0;
};

// "doing (done of total)", made only when someone listens.
void ReportCount(const StageProgress& progress, std::string_view doing, std::size_t done,
                 std::size_t total) {
    if (progress.Wanted()) {
        progress.Report(static_cast<double>(done) /
                            static_cast<double>(std::max<std::size_t>(total, 1)),
                        std::string(doing) + " (" + std::to_string(done) + " of " +
                            std::to_string(total) + ")");
    }
}

// Segments parsed between two reports of a stage that parses them all.
constexpr std::size_t kSegmentsPerReport = 512;

struct Corpus {
    std::vector<TextToken> tokens; // by number
    std::vector<std::uint32_t> cost;
    std::vector<std::uint32_t> spelled;  // the length of each token's spelling
    std::vector<std::uint32_t> text;     // the segments, one after the other
    std::vector<std::uint32_t> segBegin; // segment s is [segBegin[s], segBegin[s + 1])
    std::size_t fixedBytes = 0;          // tokens that never stand in a phrase
    std::unordered_map<std::string, std::uint32_t> numbers;

    std::size_t Segments() const { return segBegin.size() - 1; }

    std::uint32_t Number(const TextToken& token) {
        const auto [it, added] =
            numbers.emplace(token.spelling, static_cast<std::uint32_t>(tokens.size()));
        if (added) {
            tokens.push_back(token);
            cost.push_back(static_cast<std::uint32_t>(token.bytes.size()));
            spelled.push_back(static_cast<std::uint32_t>(token.spelling.size()));
        }
        return it->second;
    }

    // The token numbers of `phrase`, or nothing when one of its tokens never
    // occurs in the dialogue (so the phrase cannot match).
    std::optional<std::vector<std::uint32_t>> Numbers(const Phrase& phrase) const {
        std::vector<std::uint32_t> ids;
        for (const TextToken& token : phrase) {
            const auto it = numbers.find(token.spelling);
            if (it == numbers.end()) {
                return std::nullopt;
            }
            ids.push_back(it->second);
        }
        return ids;
    }
};

Corpus MakeCorpus(std::span<const TextRun> runs) {
    Corpus corpus;
    corpus.segBegin.push_back(0);
    const auto close = [&] {
        if (corpus.text.size() > corpus.segBegin.back()) {
            corpus.segBegin.push_back(static_cast<std::uint32_t>(corpus.text.size()));
        }
    };
    for (const TextRun& run : runs) {
        for (const TextToken& token : run) {
            if (IsPhraseToken(token)) {
                corpus.text.push_back(corpus.Number(token));
            } else {
                corpus.fixedBytes += token.bytes.size();
                close();
            }
        }
        close();
    }
    if (corpus.text.size() >= std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::length_error("dialogue too long to tune a dictionary for");
    }
    return corpus;
}

// The phrases as a trie over token numbers; children are found in one open
// hash table keyed by (node, token).
class PhraseTrie {
public:
    PhraseTrie() : keys_(1024, kEmpty), values_(1024), phraseAt_(1, -1), childBits_(1, 0) {}

    // `tokens`: how many token numbers there are; the root's children are
    // kept in a plain array, since every position starts a walk there.
    explicit PhraseTrie(std::size_t tokens) : PhraseTrie() { root_.assign(tokens, 0); }

    std::uint32_t Child(std::uint32_t node, std::uint32_t token) const {
        if (node == 0 && token < root_.size()) {
            return root_[token];
        }
        // Most walks end at a node without that child: its bits say so
        // without a look into the table.
        if ((childBits_[node] & ChildBit(token)) == 0) {
            return 0;
        }
        const std::uint64_t key = Key(node, token);
        for (std::size_t i = Slot(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == key) {
                return values_[i];
            }
            if (keys_[i] == kEmpty) {
                return 0;
            }
        }
    }

    // The phrase that ends at `node`, or -1; a disabled phrase counts as none.
    int Phrase(std::uint32_t node) const { return phraseAt_[node]; }

    void Insert(std::span<const std::uint32_t> ids, int phrase) {
        std::uint32_t node = 0;
        for (const std::uint32_t token : ids) {
            std::uint32_t child = Child(node, token);
            if (child == 0) {
                child = static_cast<std::uint32_t>(phraseAt_.size());
                phraseAt_.push_back(-1);
                childBits_.push_back(0);
                if (node == 0 && token < root_.size()) {
                    root_[token] = child;
                } else {
                    Put(Key(node, token), child);
                    childBits_[node] |= ChildBit(token);
                }
            }
            node = child;
        }
        phraseAt_[node] = phrase;
        if (nodeOf_.size() <= static_cast<std::size_t>(phrase)) {
            nodeOf_.resize(static_cast<std::size_t>(phrase) + 1, 0);
        }
        nodeOf_[static_cast<std::size_t>(phrase)] = node;
    }

    void SetDisabled(int phrase, bool disabled) {
        phraseAt_[nodeOf_[static_cast<std::size_t>(phrase)]] = disabled ? -1 : phrase;
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    static std::uint64_t ChildBit(std::uint32_t token) { return std::uint64_t{1} << (token & 63); }
    static std::uint64_t Key(std::uint32_t node, std::uint32_t token) {
        return std::uint64_t{node} << 32 | token;
    }
    std::size_t Slot(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (keys_.size() - 1);
    }
    void Put(std::uint64_t key, std::uint32_t value) {
        if ((used_ + 1) * 2 > keys_.size()) {
            std::vector<std::uint64_t> keys(keys_.size() * 2, kEmpty);
            std::vector<std::uint32_t> values(keys.size());
            keys.swap(keys_);
            values.swap(values_);
            used_ = 0;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] != kEmpty) {
                    Put(keys[i], values[i]);
                }
            }
        }
        std::size_t i = Slot(key);
        while (keys_[i] != kEmpty) {
            i = (i + 1) & (keys_.size() - 1);
        }
        keys_[i] = key;
        values_[i] = value;
        ++used_;
    }

    std::vector<std::uint32_t> root_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::vector<int> phraseAt_; // -1 where no phrase ends, or its phrase is disabled
    // Per node, a bit for each child's token number modulo 64.
    std::vector<std::uint64_t> childBits_;
    std::vector<std::uint32_t> nodeOf_;
    std::size_t used_ = 0;
};

// The fewest game bytes of one segment with the trie's phrases.
class SegmentParser {
public:
    explicit SegmentParser(const Corpus& corpus) : corpus_(corpus) {}

    std::uint32_t Cost(std::size_t segment, const PhraseTrie& trie) {
        const std::uint32_t* t = corpus_.text.data() + corpus_.segBegin[segment];
        const std::size_t n = corpus_.segBegin[segment + 1] - corpus_.segBegin[segment];
        best_.assign(n + 1, std::numeric_limits<std::uint32_t>::max());
        best_[0] = 0;
        Forward(t, n, trie, best_.data(), 0);
        return best_[n];
    }

    // forward[i]: the fewest bytes of the segment's first i tokens;
    // backward[i]: of the tokens from i to the end (both n + 1 entries).
    // When only phrases that start in [first, last] were added, forward up
    // to `first` and backward behind `last` stay as they are, and only the
    // rest is worked out again.
    void Costs(std::size_t segment, const PhraseTrie& trie, std::uint32_t* forward,
               std::uint32_t* backward, std::size_t first = 0,
               std::size_t last = std::numeric_limits<std::size_t>::max()) {
        const std::uint32_t* t = corpus_.text.data() + corpus_.segBegin[segment];
        const std::size_t n = corpus_.segBegin[segment + 1] - corpus_.segBegin[segment];
        last = std::min(last, n - 1);
        if (first == 0) {
            forward[0] = 0;
        }
        std::fill(forward + first + 1, forward + n + 1, std::numeric_limits<std::uint32_t>::max());
        // A phrase that starts before `first` may end behind it.
        Forward(t, n, trie, forward, first >= kMaxPhraseTokens ? first - kMaxPhraseTokens : 0);
        backward[n] = 0;
        for (std::size_t i = last + 1; i-- > 0;) {
            std::uint32_t cost = corpus_.cost[t[i]] + backward[i + 1];
            std::uint32_t node = 0;
            for (std::size_t j = i; j < n && j - i < kMaxPhraseTokens; ++j) {
                node = trie.Child(node, t[j]);
                if (node == 0) {
                    break;
                }
                if (trie.Phrase(node) >= 0) {
                    cost = std::min(cost, kCodeBytes + backward[j + 1]);
                }
            }
            backward[i] = cost;
        }
    }

private:
    // The fewest bytes of each prefix, relaxed from token `from` on:
    // forward[i + 1] by one more token, and the end of every phrase that
    // starts at i by a code. forward[from] must hold its final value.
    void Forward(const std::uint32_t* t, std::size_t n, const PhraseTrie& trie,
                 std::uint32_t* forward, std::size_t from) const {
        for (std::size_t i = from; i < n; ++i) {
            const std::uint32_t here = forward[i];
            forward[i + 1] = std::min(forward[i + 1], here + corpus_.cost[t[i]]);
            std::uint32_t node = 0;
            for (std::size_t j = i; j < n && j - i < kMaxPhraseTokens; ++j) {
                node = trie.Child(node, t[j]);
                if (node == 0) {
                    break;
                }
                if (trie.Phrase(node) >= 0) {
                    forward[j + 1] = std::min(forward[j + 1], here + kCodeBytes);
                }
            }
        }
    }

    const Corpus& corpus_;
    std::vector<std::uint32_t> best_;
};

struct Candidate {
    std::uint32_t position = 0; // of one occurrence in corpus.text
    std::uint32_t length = 0;   // tokens
    std::uint32_t bytes = 0;
    std::int64_t bound = 0;              // what it could save at most
    std::vector<std::uint32_t> starts;   // every occurrence, ascending (they may overlap)
    std::vector<std::uint32_t> segments; // the segments it occurs in, ascending

    std::span<const std::uint32_t> Ids(const Corpus& corpus) const {
        return {corpus.text.data() + position, length};
    }
};

// A total order of candidates: the larger bound first, then the shorter
// n-gram, then the one that occurs first (length and first position tell
// every n-gram apart).
bool StrongerCandidate(const Candidate& a, const Candidate& b) {
    if (a.bound != b.bound) {
        return a.bound > b.bound;
    }
    if (a.length != b.length) {
        return a.length < b.length;
    }
    return a.position < b.position;
}

std::int64_t Saving(std::int64_t count, std::int64_t bytes) {
    return count * (bytes - kCodeBytes) - (bytes + 1);
}

// The repeated n-grams that could save bytes, the kCandidatePool most
// promising of them by their upper bound.
std::vector<Candidate> FindCandidates(const Corpus& corpus, const StageProgress& progress) {
    const std::size_t n = corpus.text.size();
    std::vector<std::uint32_t> segmentOf(n);
    std::vector<std::uint32_t> segmentEnd(n);
    for (std::size_t s = 0; s < corpus.Segments(); ++s) {
        for (std::uint32_t i = corpus.segBegin[s]; i < corpus.segBegin[s + 1]; ++i) {
            segmentOf[i] = static_cast<std::uint32_t>(s);
            segmentEnd[i] = corpus.segBegin[s + 1];
        }
    }
    std::vector<std::uint64_t> hash(n, 0);
    std::vector<std::uint32_t> bytes(n, 0);
    std::vector<std::uint32_t> spelled(n, 0);
    std::vector<std::uint32_t> alive(n);
    for (std::size_t i = 0; i < n; ++i) {
        alive[i] = static_cast<std::uint32_t>(i);
    }

    // Kept as a min-heap on the bound, so the weakest is dropped first. Ties
    // go by the n-gram's length and first position, so that every C++
    // library keeps the same candidates (the heap's own order differs
    // between them).
    const auto weaker = [](const Candidate& a, const Candidate& b) {
        return StrongerCandidate(a, b);
    };
    std::vector<Candidate> pool;
    // Each entry is the n-gram's hash in the high bits and its position in
    // the low ones, so that one sort of plain numbers groups equal n-grams
    // with their positions ascending. (Two n-grams that share the kept bits
    // of their hash make one candidate whose bound is a little high; the
    // parse only ever matches the real tokens.)
    const unsigned positionBits = static_cast<unsigned>(std::bit_width(n));
    const std::uint64_t positionMask = (std::uint64_t{1} << positionBits) - 1;
    const auto positionOf = [&](std::uint64_t entry) {
        return static_cast<std::uint32_t>(entry & positionMask);
    };
    std::vector<std::uint64_t> entries;
    for (std::uint32_t length = 1; length <= kMaxPhraseTokens && !alive.empty(); ++length) {
        // Each length takes about as long as the one before until few
        // positions are left alive, mostly well before the longest.
        progress.Report(std::min(length / 16.0, 0.95),
                        "finding repeated phrases of " + std::to_string(length) + " tokens");
        entries.clear();
        for (const std::uint32_t i : alive) {
            if (i + length > segmentEnd[i]) {
                continue;
            }
            const std::uint32_t token = corpus.text[i + length - 1];
            spelled[i] += corpus.spelled[token];
            if (spelled[i] > kMaxPhraseSpelling) {
                continue;
            }
            std::uint64_t h = (hash[i] + token + 1) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
            hash[i] = h;
            bytes[i] += corpus.cost[token];
            entries.push_back((h & ~positionMask) | i);
        }
        std::sort(entries.begin(), entries.end());
        alive.clear();
        for (std::size_t g = 0; g < entries.size();) {
            std::size_t e = g + 1;
            while (e < entries.size() && (entries[e] ^ entries[g]) <= positionMask) {
                ++e;
            }
            const std::size_t count = e - g;
            if (count >= 2) {
                const std::uint32_t first = positionOf(entries[g]);
                const std::int64_t bound = Saving(static_cast<std::int64_t>(count), bytes[first]);
                const bool fits = pool.size() < kCandidatePool || bound > pool.front().bound;
                if (bound > 0 && fits) {
                    Candidate c;
                    c.position = first;
                    c.length = length;
                    c.bytes = bytes[first];
                    c.bound = bound;
                    for (std::size_t k = g; k < e; ++k) {
                        c.starts.push_back(positionOf(entries[k]));
                        const std::uint32_t s = segmentOf[positionOf(entries[k])];
                        if (c.segments.empty() || c.segments.back() != s) {
                            c.segments.push_back(s);
                        }
                    }
                    if (pool.size() == kCandidatePool) {
                        std::pop_heap(pool.begin(), pool.end(), weaker);
                        pool.pop_back();
                    }
                    pool.push_back(std::move(c));
                    std::push_heap(pool.begin(), pool.end(), weaker);
                }
                for (std::size_t k = g; k < e; ++k) {
                    alive.push_back(positionOf(entries[k]));
                }
            }
            g = e;
        }
    }
    // In one order that the heap's layout does not decide: the candidates'
    // numbers break ties later on.
    std::sort(pool.begin(), pool.end(), StrongerCandidate);
    return pool;
}

Phrase PhraseOf(const Corpus& corpus, std::span<const std::uint32_t> ids) {
    Phrase phrase;
    for (const std::uint32_t id : ids) {
        phrase.push_back(corpus.tokens[id]);
    }
    return phrase;
}

struct Selection {
    std::vector<std::size_t> picks; // candidate indices, the most useful first
};

// One candidate in the lazy queue: its gain when last looked at, and how
// many phrases were chosen at that time.
struct Pending {
    std::int64_t gain;
    std::size_t candidate;
    std::size_t stamp;
    // Equal gains: the candidate that comes first in the pool is taken
    // first, whichever C++ library's heap holds them.
    bool operator<(const Pending& other) const {
        if (gain != other.gain) {
            return gain < other.gain;
        }
        if (candidate != other.candidate) {
            return candidate > other.candidate;
        }
        return stamp < other.stamp;
    }
};

Selection SelectTuned(const Corpus& corpus, const std::vector<Candidate>& pool,
                      StageProgress& progress) {
    SegmentParser parser(corpus);
    PhraseTrie trie(corpus.tokens.size());
    // Per segment: its fewest bytes with the chosen phrases, and the fewest
    // bytes up to and from each of its positions (segment s's n + 1 entries
    // start at segBegin[s] + s).
    std::vector<std::uint32_t> segCost(corpus.Segments());
    std::vector<std::uint32_t> forward(corpus.text.size() + corpus.Segments());
    std::vector<std::uint32_t> backward(forward.size());
    std::vector<std::uint32_t> segmentOf(corpus.text.size());
    progress.Stage(0.55, 0.57);
    for (std::size_t s = 0; s < segCost.size(); ++s) {
        if (s % kSegmentsPerReport == 0) {
            ReportCount(progress, "reading the dialogue's segments", s, segCost.size());
        }
        std::fill(segmentOf.begin() + corpus.segBegin[s],
                  segmentOf.begin() + corpus.segBegin[s + 1], static_cast<std::uint32_t>(s));
        parser.Costs(s, trie, &forward[corpus.segBegin[s] + s], &backward[corpus.segBegin[s] + s]);
        segCost[s] = backward[corpus.segBegin[s] + s];
    }
    std::priority_queue<Pending> queue;
    for (std::size_t c = 0; c < pool.size(); ++c) {
        queue.push({pool[c].bound, c, std::numeric_limits<std::size_t>::max()});
    }
    std::vector<std::size_t> chosen;  // candidate per trie phrase number
    std::vector<std::uint8_t> active; // per trie phrase number
    std::size_t activeCount = 0;
    std::size_t changes = 0; // bumps whenever the chosen set changes

    // What adding a candidate would save: each occurrence used alone saves
    // exactly the segment's cost minus the best path through it as a code;
    // the savings of occurrences that do not overlap are added up.
    const auto gainOf = [&](const Candidate& c) {
        std::int64_t gain = -static_cast<std::int64_t>(c.bytes + 1);
        std::uint32_t end = 0;
        for (const std::uint32_t o : c.starts) {
            if (o < end) {
                continue;
            }
            const std::uint32_t s = segmentOf[o];
            const std::size_t at = o + s;
            const std::uint32_t through = forward[at] + kCodeBytes + backward[at + c.length];
            if (through < segCost[s]) {
                gain += segCost[s] - through;
                end = o + c.length;
            }
        }
        return gain;
    };
    const auto reparse = [&](std::span<const std::uint32_t> segments) {
        for (const std::uint32_t s : segments) {
            parser.Costs(s, trie, &forward[corpus.segBegin[s] + s],
                         &backward[corpus.segBegin[s] + s]);
            segCost[s] = backward[corpus.segBegin[s] + s];
        }
    };
    // The segments in which a candidate would save bytes: only their costs
    // change when it is added. (The costs up to and from positions of other
    // segments may fall a little too; they are left as they are, which
    // only makes later estimates a little low.)
    std::vector<std::uint32_t> touched;
    std::vector<std::uint32_t> firstStart; // per touched segment
    std::vector<std::uint32_t> lastStart;
    const auto savingSegments = [&](const Candidate& c) {
        touched.clear();
        firstStart.clear();
        lastStart.clear();
        for (const std::uint32_t o : c.starts) {
            const std::uint32_t s = segmentOf[o];
            if (!touched.empty() && touched.back() == s) {
                lastStart.back() = o;
            } else if (forward[o + s] + kCodeBytes + backward[o + s + c.length] < segCost[s]) {
                touched.push_back(s);
                firstStart.push_back(o);
                lastStart.push_back(o);
            }
        }
    };
    const auto fill = [&] {
        while (activeCount < kPhraseSlots && !queue.empty()) {
            Pending top = queue.top();
            queue.pop();
            if (top.stamp != changes) {
                top.gain = gainOf(pool[top.candidate]);
                top.stamp = changes;
                if (top.gain <= 0) {
                    continue;
                }
                if (!queue.empty() && top.gain < queue.top().gain) {
                    queue.push(top);
                    continue;
                }
            }
            ReportCount(progress, "choosing phrases", activeCount, kPhraseSlots);
            const Candidate& c = pool[top.candidate];
            const int number = static_cast<int>(chosen.size());
            trie.Insert(c.Ids(corpus), number);
            chosen.push_back(top.candidate);
            active.push_back(1);
            ++activeCount;
            ++changes;
            savingSegments(c);
            for (std::size_t k = 0; k < touched.size(); ++k) {
                const std::uint32_t s = touched[k];
                const std::uint32_t begin = corpus.segBegin[s];
                parser.Costs(s, trie, &forward[begin + s], &backward[begin + s],
                             firstStart[k] - begin, lastStart[k] - begin);
                segCost[s] = backward[begin + s];
            }
        }
    };

    // What each chosen phrase is worth now. Its uses on the fewest-bytes
    // path of every segment bound what the dialogue would lose without it:
    // a phrase whose bound does not pay for its own bytes goes; for the
    // weakest of the others the loss is found exactly, by parsing the
    // segments that use it without it.
    std::vector<std::int64_t> worth;
    const auto prune = [&](std::size_t exactChecks) {
        std::vector<std::vector<std::uint32_t>> usedIn(chosen.size());
        std::vector<std::int64_t> uses(chosen.size(), 0);
        for (std::size_t s = 0; s < segCost.size(); ++s) {
            const std::uint32_t* t = corpus.text.data() + corpus.segBegin[s];
            const std::size_t n = corpus.segBegin[s + 1] - corpus.segBegin[s];
            const std::uint32_t* f = &forward[corpus.segBegin[s] + s];
            const std::uint32_t* b = &backward[corpus.segBegin[s] + s];
            std::size_t i = 0;
            while (i < n) {
                std::size_t next = i + 1;
                std::uint32_t node = 0;
                for (std::size_t j = i; j < n && j - i < kMaxPhraseTokens; ++j) {
                    node = trie.Child(node, t[j]);
                    if (node == 0) {
                        break;
                    }
                    const int p = trie.Phrase(node);
                    if (p >= 0 && f[i] + kCodeBytes + b[j + 1] == segCost[s] &&
                        f[i] + kCodeBytes == f[j + 1]) {
                        ++uses[static_cast<std::size_t>(p)];
                        auto& list = usedIn[static_cast<std::size_t>(p)];
                        if (list.empty() || list.back() != s) {
                            list.push_back(static_cast<std::uint32_t>(s));
                        }
                        next = j + 1;
                        break;
                    }
                }
                i = next;
            }
        }
        worth.assign(chosen.size(), 0);
        std::vector<std::size_t> weakest;
        bool removed = false;
        const auto remove = [&](std::size_t p) {
            trie.SetDisabled(static_cast<int>(p), true);
            active[p] = 0;
            --activeCount;
            ++changes;
            reparse(usedIn[p]);
            removed = true;
        };
        for (std::size_t p = 0; p < chosen.size(); ++p) {
            if (active[p]) {
                worth[p] = Saving(uses[p], pool[chosen[p]].bytes);
                if (worth[p] <= 0) {
                    remove(p);
                } else {
                    weakest.push_back(p);
                }
            }
        }
        std::sort(weakest.begin(), weakest.end(), [&](std::size_t a, std::size_t b) {
            return worth[a] != worth[b] ? worth[a] < worth[b] : a < b;
        });
        weakest.resize(std::min(weakest.size(), exactChecks));
        for (const std::size_t p : weakest) {
            trie.SetDisabled(static_cast<int>(p), true);
            std::int64_t loss = -static_cast<std::int64_t>(pool[chosen[p]].bytes + 1);
            for (const std::uint32_t s : usedIn[p]) {
                loss += static_cast<std::int64_t>(parser.Cost(s, trie)) - segCost[s];
            }
            trie.SetDisabled(static_cast<int>(p), false);
            if (loss <= 0) {
                remove(p);
            } else {
                worth[p] = loss;
            }
        }
        return removed;
    };

    progress.Stage(0.57, 0.82);
    fill();
    progress.Stage(0.82, 0.84);
    progress.Report(0, "taking out phrases that do not pay");
    for (int round = 0; round < 1 && prune(kPhraseSlots / 8); ++round) {
        progress.Stage(0.84, 0.87);
        fill();
    }
    progress.Stage(0.87, 0.88);
    progress.Report(0, "taking out phrases that do not pay");
    prune(0);

    Selection selection;
    std::vector<std::size_t> order;
    for (std::size_t p = 0; p < chosen.size(); ++p) {
        if (active[p]) {
            order.push_back(p);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return worth[a] > worth[b]; });
    for (const std::size_t p : order) {
        selection.picks.push_back(chosen[p]);
    }
    return selection;
}

Selection SelectStagedGreedy(const Corpus& corpus, const std::vector<Candidate>& pool,
                             StageProgress& progress) {
    progress.Stage(0.55, 0.88);
    std::vector<std::uint8_t> claimed(corpus.text.size(), 0);
    const auto freeStarts = [&](const Candidate& c) {
        std::vector<std::uint32_t> starts;
        std::uint32_t end = 0;
        for (const std::uint32_t s : c.starts) {
            if (s >= end && std::none_of(claimed.begin() + s, claimed.begin() + s + c.length,
                                         [](std::uint8_t v) { return v != 0; })) {
                starts.push_back(s);
                end = s + c.length;
            }
        }
        return starts;
    };
    constexpr std::uint32_t kStages[][2] = {{17, 32}, {9, 16}, {5, 8}, {1, 4}};
    // Each stage but the last may take a quarter of the slots, so that long
    // substrings that save little do not fill them all.
    Selection selection;
    for (const auto& stage : kStages) {
        const std::size_t limit =
            &stage == &kStages[std::size(kStages) - 1]
                ? kPhraseSlots
                : std::min(kPhraseSlots, selection.picks.size() + kPhraseSlots / 4);
        std::priority_queue<std::pair<std::int64_t, std::size_t>> queue;
        for (std::size_t c = 0; c < pool.size(); ++c) {
            if (pool[c].length >= stage[0] && pool[c].length <= stage[1]) {
                queue.emplace(pool[c].bound, c);
            }
        }
        while (selection.picks.size() < limit && !queue.empty()) {
            const std::size_t c = queue.top().second;
            queue.pop();
            const std::vector<std::uint32_t> starts = freeStarts(pool[c]);
            const std::int64_t gain =
                Saving(static_cast<std::int64_t>(starts.size()), pool[c].bytes);
            if (gain <= 0) {
                continue;
            }
            if (!queue.empty() && gain < queue.top().first) {
                queue.emplace(gain, c);
                continue;
            }
            ReportCount(progress, "choosing phrases", selection.picks.size(), kPhraseSlots);
            selection.picks.push_back(c);
            for (const std::uint32_t s : starts) {
                std::fill(claimed.begin() + s, claimed.begin() + s + pool[c].length, 1);
            }
        }
    }
    return selection;
}

DictionaryScore Score(const Corpus& corpus, std::span<const Phrase> phrases,
                      const StageProgress* progress = nullptr) {
    PhraseTrie trie(corpus.tokens.size());
    DictionaryScore score;
    for (std::size_t p = 0; p < phrases.size(); ++p) {
        score.dictionaryBytes += PhraseByteCount(phrases[p]) + 1;
        if (const auto ids = corpus.Numbers(phrases[p])) {
            trie.Insert(*ids, static_cast<int>(p));
        }
    }
    SegmentParser parser(corpus);
    score.dialogueBytes = corpus.fixedBytes;
    for (std::size_t s = 0; s < corpus.Segments(); ++s) {
        if (progress != nullptr && s % kSegmentsPerReport == 0) {
            ReportCount(*progress, "counting the bytes of the dialogue", s, corpus.Segments());
        }
        score.dialogueBytes += parser.Cost(s, trie);
    }
    return score;
}

} // namespace

DictionaryScore ScoreDictionary(std::span<const TextRun> runs, std::span<const Phrase> phrases) {
    return Score(MakeCorpus(runs), phrases);
}

std::vector<Phrase> GameDictionaryPhrases() {
    std::vector<Phrase> phrases;
    for (const DictionaryEntry& entry : CompressionDictionary()) {
        std::optional<Phrase> phrase = PhraseOfSpelling(entry.phrase);
        if (!phrase) {
            throw std::logic_error("game phrase is not a sequence of text tokens");
        }
        phrases.push_back(std::move(*phrase));
    }
    return phrases;
}

std::vector<Phrase> PhrasesThatFit(std::vector<Phrase> phrases) {
    const auto fits = [&](std::size_t count) {
        std::vector<PhraseEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            entries.push_back({static_cast<std::uint16_t>(PhraseDictionary::kFirstCode + i),
                               PhraseSpelling(phrases[i])});
        }
        try {
            const PhraseDictionary dictionary(std::move(entries));
            return true;
        } catch (const DictionaryError&) {
            return false;
        }
    };
    if (fits(phrases.size())) {
        return phrases;
    }
    // The largest count that fits, by halving: a dictionary that fits still
    // fits with fewer phrases.
    std::size_t low = 0;
    std::size_t high = phrases.size() - 1;
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    phrases.resize(low);
    return phrases;
}

TunedDictionary TuneDictionary(std::span<const TextRun> runs, TuningMethod method,
                               const TuningProgress& report) {
    // The stages' parts of the whole are about their share of the time on a
    // generated English-like script of 1.5 MB.
    StageProgress progress(report);
    progress.Stage(0, 0.05);
    progress.Report(0, "reading the dialogue");
    const Corpus corpus = MakeCorpus(runs);
    progress.Stage(0.05, 0.55);
    const std::vector<Candidate> pool = FindCandidates(corpus, progress);
    const Selection selection = method == TuningMethod::kTuned
                                    ? SelectTuned(corpus, pool, progress)
                                    : SelectStagedGreedy(corpus, pool, progress);
    TunedDictionary result;
    for (const std::size_t c : selection.picks) {
        result.phrases.push_back(PhraseOf(corpus, pool[c].Ids(corpus)));
    }
    result.phrases = PhrasesThatFit(std::move(result.phrases));
    progress.Stage(0.88, 0.94);
    result.score = Score(corpus, result.phrases, &progress);
    if (method == TuningMethod::kTuned) {
        std::vector<Phrase> game = GameDictionaryPhrases();
        progress.Stage(0.94, 1.0);
        const DictionaryScore gameScore = Score(corpus, game, &progress);
        if (gameScore.Total() < result.score.Total() || result.phrases.empty()) {
            result.phrases = std::move(game);
            result.score = gameScore;
            result.isGameDictionary = true;
        }
    }
    progress.Stage(1.0, 1.0);
    progress.Report(1.0, "done");
    return result;
}

} // namespace zumbrel
