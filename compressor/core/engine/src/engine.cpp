#include "zumbrel/engine.h"

#include "automaton.h"
#include "compiled_dictionary.h"
#include "engine_detail.h"
#include "group_interiors.h"
#include "lane_scan.h"
#include "uninitialized_array.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/phrase_dictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zumbrel {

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

using namespace automaton;

// How far past the end of what it keeps the emitting may write.
constexpr std::size_t kOverwrite = 16;
// A scan record holds a state of the automaton in its low bits and a
// position in the window above them.
constexpr std::size_t kMaxWindow = std::size_t{1} << (32 - kStateBits);
static_assert(detail::kDefaultChunk + detail::kLookahead <= kMaxWindow);

// The number of zero bytes at the front of eight bytes of the coverage map,
// at most 7: the count of 8 would need a branch for a word of zeros, which
// is common and hard to predict, so the last byte is left to the next look.
std::size_t FreeBytes(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(word | (std::uint64_t{1} << 63))) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(word | 1)) / 8;
    }
}

// Byte k of eight bytes of the coverage map, as they lie in memory.
std::size_t ByteOf(std::uint64_t word, std::size_t k) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(word >> (8 * k)) & 0xFF;
    } else {
        return static_cast<std::size_t>(word >> (56 - 8 * k)) & 0xFF;
    }
}

// The entry of the accepted span that starts at `at` in the coverage map,
// from its second and third byte.
std::size_t EntryAt(const std::uint8_t* at) {
    return static_cast<std::size_t>(at[1] & 0x7F) | static_cast<std::size_t>(at[2] & 0x7F) << 7;
}

// The same bytes as an index of Automaton::codeByMark.
std::size_t MarkAt(const std::uint8_t* at) {
    return (static_cast<std::size_t>(at[1]) | static_cast<std::size_t>(at[2]) << 8) - kMarkBase;
}

// Turns the records of a scan of the lane that starts at `begin` into
// occurrences, each packed as (start << kEntryBits) | entry. Returns their
// number.
std::size_t Occurrences(const Automaton& ac, std::span<const std::uint32_t> hits, std::size_t begin,
                        std::uint32_t* occ) {
    std::size_t found = 0;
    const std::int32_t* outValue = ac.outValue.data();
    const std::uint8_t* outCount = ac.outCount.data();
    const auto first = static_cast<std::uint32_t>(begin + 1) << kEntryBits;
    for (const std::uint32_t hit : hits) {
        const std::uint32_t state = hit & kStateMask;
        const std::uint32_t base = ((hit >> kStateBits) << kEntryBits) + first;
        const std::int32_t* value = outValue + state * kOutSlots;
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
        found += outCount[state];
    }
    return found;
}

// Records where phrases end, for ScanLanes(): after byte i of its lane, a
// state where phrases end is recorded as (i << kStateBits) | state at `out`,
// which then moves on; the record is written either way, without a branch.
struct HitRecorder {
    struct Shared {
        std::uint32_t firstOutputState;
    };
    std::uint32_t* out;

    [[gnu::always_inline]] void Record(std::uint32_t state, std::uint32_t i, const Shared& shared) {
        *out = (i << kStateBits) | state;
        out += state >= shared.firstOutputState ? 1 : 0;
    }
};

// The scan for an automaton with wide rows, kept apart so that the narrow
// one, the game's, is laid out as if it were the only one.
[[gnu::noinline]] void ScanWide(const Automaton& ac, const unsigned char* bytes,
                                const std::array<LaneBounds, kLanes>& bounds,
                                std::array<HitRecorder, kLanes>& recorders,
                                const HitRecorder::Shared& shared) {
    ScanLanes<kWideClassBits>(ac.next.data(), ac.byteClass.data(), bytes, bounds, recorders,
                              shared);
}

// One lane of a window and its records.
struct Lane {
    LaneBounds bounds;
    std::uint32_t* hits = nullptr;
    std::size_t found = 0;
};

// Memory for records that are made anew for each window: it is taken
// without clearing, and growing it does not keep what it held. Memory that
// is never written is never taken from the system, and on some machines
// taking it page by page costs more than the work done on it.
template <typename T> class Scratch {
public:
    T* Get(std::size_t count) {
        if (count > size_) {
            size_ = std::max(count, 2 * size_);
            data_ = detail::MakeUninitializedArray<T>(size_);
        }
        return data_.get();
    }
    const T* Peek() const { return data_.get(); }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
};

// One window: text[a, w) is decided, and the result is kept from a up to
// the first position at or after b that no accepted span covers.
struct Window {
    std::string_view text;
    std::size_t a;
    std::size_t b;
    std::size_t w;
};

// Buffers for windows of up to a given length.
class Workspace {
public:
    // With `forAnyWindow`, room for the most that any window can need is
    // taken at once, so that the records never move while many windows are
    // worked on; only what the windows write becomes memory in use.
    // Otherwise the records grow to what the windows need.
    Workspace(std::size_t windowCapacity, bool forAnyWindow) : capacity_(windowCapacity) {
        hits_.Get(windowCapacity + kLanes);
        covered_.Get(windowCapacity + detail::kMaxPhraseLength);
        if (forAnyWindow) {
            occurrences_.Get(MostOccurrences(windowCapacity));
            starts_.Get(MostOccurrences(windowCapacity));
        }
    }

    // The longest window it has room for.
    std::size_t capacity() const { return capacity_; }

    // The most that Process() writes for one window, with the bytes it
    // writes past what it keeps.
    static std::size_t OutputRoom(std::size_t windowCapacity) {
        return windowCapacity / kMinPhraseLength * kCodeLength + kMinPhraseLength + kOverwrite;
    }

    // Decides every occurrence inside the window and writes the result that
    // it keeps to `dest`, which it advances. Returns where the kept part
    // ends. With `interiors` (GroupInteriors() of the whole text), no
    // phrase may end inside a bracketed group.
    std::size_t Process(const Automaton& ac, const Window& window, const std::uint8_t* interiors,
                        char*& dest);

private:
    // Each byte of a window ends at most one record per lane, and each
    // record stands for at most kOutSlots occurrences, all of whose slots
    // are written.
    static std::size_t MostOccurrences(std::size_t windowCapacity) {
        return (windowCapacity + kLanes + 1) * kOutSlots;
    }

    // Per entry, how many occurrences a window holds; the entries present,
    // in order. Kept in Process()'s frame, where the compiler can tell that
    // nothing else writes them.
    using Counts = std::array<std::uint32_t, detail::kMaxEntries>;
    struct Present {
        std::array<std::uint16_t, detail::kMaxEntries> entries;
        std::size_t count = 0;
    };

    // The phases of Process(), in order, laid out inside it.
    [[gnu::always_inline]] void Scan(const Automaton& ac, const unsigned char* bytes,
                                     std::size_t span, std::array<Lane, kLanes>& lanes);
    [[gnu::always_inline]] static void DropEndsInsideGroups(const std::uint8_t* interiors,
                                                            std::array<Lane, kLanes>& lanes);
    [[gnu::always_inline]] std::span<const std::uint32_t>
    Gather(const Automaton& ac, const std::array<Lane, kLanes>& lanes);
    [[gnu::always_inline]] void SortByEntry(const Automaton& ac,
                                            std::span<const std::uint32_t> occurrences,
                                            Counts& count, Present& present);
    [[gnu::always_inline]] void Accept(const Automaton& ac, std::size_t span, const Counts& count,
                                       const Present& present);
    [[gnu::always_inline]] std::size_t Emit(const Automaton& ac, const Window& window,
                                            char*& dest) const;

    // Records of the scan, occurrences, their sorted starts and the
    // coverage map.
    Scratch<std::uint32_t> hits_;
    Scratch<std::uint32_t> occurrences_;
    Scratch<std::uint32_t> starts_;
    Scratch<std::uint8_t> covered_;
    // Per entry: where its sorted starts end.
    std::array<std::uint32_t, detail::kMaxEntries> bucketEnd_{};
    std::size_t capacity_;
};

// The workspace of this thread, kept from call to call: a caller that hands
// over a long text in many pieces takes its memory once. It has room for
// the longest window, whatever the first text's length.
Workspace& ThreadWorkspace(std::size_t windowCapacity) {
    thread_local std::unique_ptr<Workspace> kept;
    windowCapacity = std::max(windowCapacity, detail::kDefaultChunk + detail::kLookahead);
    if (!kept || kept->capacity() < windowCapacity) {
        kept.reset();
        kept = std::make_unique<Workspace>(windowCapacity, true);
    }
    return *kept;
}

std::size_t Workspace::Process(const Automaton& ac, const Window& window,
                               const std::uint8_t* interiors, char*& dest) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(window.text.data()) + window.a;
    const std::size_t span = window.w - window.a;
    std::array<Lane, kLanes> lanes;
    Scan(ac, bytes, span, lanes);
    if (interiors != nullptr) {
        DropEndsInsideGroups(interiors + window.a, lanes);
    }
    Counts count;
    Present present;
    SortByEntry(ac, Gather(ac, lanes), count, present);
    Accept(ac, span, count, present);
    return Emit(ac, window, dest);
}

// 1. Where phrases end, in four lanes side by side.
inline void Workspace::Scan(const Automaton& ac, const unsigned char* bytes, std::size_t span,
                            std::array<Lane, kLanes>& lanes) {
    const std::array<LaneBounds, kLanes> bounds =
        CutLanes(bytes, span, [&](unsigned char byte) { return ac.IsBreak(byte); });
    std::array<HitRecorder, kLanes> recorders;
    std::uint32_t* hits = hits_.Get(0);
    for (std::size_t l = 0; l < kLanes; ++l) {
        lanes[l] = {bounds[l], hits, 0};
        recorders[l] = {hits};
        hits += bounds[l].end - bounds[l].begin + 1;
    }
    const HitRecorder::Shared shared{ac.firstOutputState};
    if (ac.classBits == kClassBits) [[likely]] {
        ScanLanes<kClassBits>(ac.next.data(), ac.byteClass.data(), bytes, bounds, recorders,
                              shared);
    } else {
        ScanWide(ac, bytes, bounds, recorders, shared);
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
        lanes[l].found = static_cast<std::size_t>(recorders[l].out - lanes[l].hits);
    }
}

// 1a. Only for a dictionary given at run time: the records of bytes inside
// a bracketed group go, since no phrase may end there.
inline void Workspace::DropEndsInsideGroups(const std::uint8_t* interiors,
                                            std::array<Lane, kLanes>& lanes) {
    for (Lane& lane : lanes) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < lane.found; ++k) {
            const std::uint32_t hit = lane.hits[k];
            lane.hits[kept] = hit;
            kept += interiors[lane.bounds.begin + (hit >> kStateBits)] == 0 ? 1 : 0;
        }
        lane.found = kept;
    }
}

// 2. All occurrences, packed as (start, entry).
inline std::span<const std::uint32_t> Workspace::Gather(const Automaton& ac,
                                                        const std::array<Lane, kLanes>& lanes) {
    std::size_t recorded = 0;
    for (const Lane& lane : lanes) {
        recorded += lane.found;
    }
    std::uint32_t* packed = occurrences_.Get((recorded + 1) * kOutSlots);
    std::size_t total = 0;
    for (const Lane& lane : lanes) {
        total += Occurrences(ac, {lane.hits, lane.found}, lane.bounds.begin, packed + total);
    }
    return {packed, total};
}

// 3. Counting sort by entry; stable, so each entry's starts stay ascending.
inline void Workspace::SortByEntry(const Automaton& ac, std::span<const std::uint32_t> occurrences,
                                   Counts& count, Present& present) {
    const std::size_t entries = ac.EntryCount();
    std::fill_n(count.begin(), entries, 0);
    for (const std::uint32_t o : occurrences) {
        ++count[o & kEntryMask];
    }
    // Most windows hold a few dozen of the entries; the ones present are
    // listed so that the accepting pass visits only them.
    std::size_t presentCount = 0;
    std::uint32_t sum = 0;
    for (std::size_t e = 0; e < entries; ++e) {
        bucketEnd_[e] = sum;
        sum += count[e];
        present.entries[presentCount] = static_cast<std::uint16_t>(e);
        presentCount += count[e] != 0 ? 1 : 0;
    }
    present.count = presentCount;
    std::uint32_t* starts = starts_.Get(occurrences.size());
    for (const std::uint32_t o : occurrences) {
        starts[bucketEnd_[o & kEntryMask]++] = o >> kEntryBits;
    }
}

// 4. Accept in (entry, start) order where the span is still free.
inline void Workspace::Accept(const Automaton& ac, std::size_t span, const Counts& count,
                              const Present& present) {
    const std::uint32_t* starts = starts_.Get(0);
    std::uint8_t* covered = covered_.Get(0);
    std::memset(covered, 0, span + detail::kMaxPhraseLength);
    for (std::size_t i = 0; i < present.count; ++i) {
        const std::size_t e = present.entries[i];
        const std::uint32_t end = bucketEnd_[e];
        const std::uint64_t low = ac.maskLow[e];
        const std::uint64_t high = ac.maskHigh[e];
        const std::uint64_t lead = ac.maskLead[e];
        const std::uint32_t first = end - count[e];
        // Without a branch, since whether an occurrence is accepted is hard
        // to predict: a rejected one writes the map back as it was. A phrase
        // of up to eight bytes needs only the first word.
        if (high == 0) {
            for (std::uint32_t k = first; k < end; ++k) {
                std::uint8_t* at = covered + starts[k];
                std::uint64_t w0;
                std::memcpy(&w0, at, 8);
                w0 |= lead & (std::uint64_t{0} - static_cast<std::uint64_t>((w0 & low) == 0));
                std::memcpy(at, &w0, 8);
            }
            continue;
        }
        for (std::uint32_t k = first; k < end; ++k) {
            std::uint8_t* at = covered + starts[k];
            std::uint64_t w0;
            std::uint64_t w1;
            std::memcpy(&w0, at, 8);
            std::memcpy(&w1, at + 8, 8);
            const std::uint64_t accept =
                std::uint64_t{0} - static_cast<std::uint64_t>(((w0 & low) | (w1 & high)) == 0);
            w0 |= lead & accept;
            w1 |= high & accept;
            std::memcpy(at, &w0, 8);
            std::memcpy(at + 8, &w1, 8);
        }
    }
}

// 5. Emit: uncovered bytes as they are, each accepted span as its code.
// Eight bytes at a time: the coverage map says how many of them are still
// free before the next accepted span. The position behind the free bytes is
// free or starts a span; to spare a branch that is hard to predict, a code
// is written there either way and kept only for a span (the buffer has room
// behind its end). The tables and the write position are held in locals: a
// write of characters could otherwise be taken to change them.
inline std::size_t Workspace::Emit(const Automaton& ac, const Window& window, char*& dest) const {
    const std::uint8_t* covered = covered_.Peek();
    const std::uint64_t* codeByMark = ac.codeByMark.data();
    const std::uint64_t* code8 = ac.code8.data();
    const char* source = window.text.data() + window.a;
    char* out = dest;
    std::size_t p = 0;
    const std::size_t commit = window.b - window.a;
    while (p + 8 <= commit) {
        std::uint64_t word;
        std::memcpy(&word, covered + p, 8);
        std::memcpy(out, source + p, 8);
        const std::size_t free = FreeBytes(word);
        const std::size_t length = ByteOf(word, free);
        const std::size_t mark = length != 0 ? MarkAt(covered + p + free) : 0;
        std::memcpy(out + free, &codeByMark[mark], 8);
        out += free + (length != 0 ? 7 : 0);
        p += free + length;
    }
    while (p < commit) {
        if (covered[p] == 0) {
            *out++ = source[p++];
        } else {
            std::memcpy(out, &code8[EntryAt(covered + p)], 8);
            out += 7;
            p += covered[p];
        }
    }
    dest = out;
    return window.a + p;
}

} // namespace

namespace detail {

bool IsShadowed(std::size_t entry) {
    if (entry >= kDictionarySize) {
        throw std::out_of_range("no such dictionary entry");
    }
    return Automaton::Instance().shadowed[entry] != 0;
}

} // namespace detail

namespace {

std::size_t WindowCapacity(std::size_t size, std::size_t chunk) {
    return std::min(size, chunk + detail::kLookahead);
}

// Cuts the text into windows and hands each to process(window), which
// returns where the next one starts.
template <typename Process>
void ForEachWindow(const Automaton& ac, std::string_view text, std::size_t chunk, Process process) {
    const std::size_t n = text.size();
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
            while (q > lowest && !ac.IsBreak(text[q - 1])) {
                --q;
            }
            if (q > lowest) {
                b = w = q;
            } else {
                const std::size_t far = std::min(n, limit + detail::kLookahead);
                q = limit;
                while (q < far && !ac.IsBreak(text[q])) {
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
        a = process(Window{text, a, b, w});
    }
}

std::size_t ClampChunk(std::size_t chunk) {
    return std::clamp<std::size_t>(chunk, 1, kMaxWindow - detail::kLookahead);
}

// Compress() with any automaton, the result grown as it is made. With
// `interiors`, phrases end only outside bracketed groups.
std::string CompressWith(const Automaton& ac, std::string_view text, std::size_t chunk,
                         const std::uint8_t* interiors) {
    chunk = ClampChunk(chunk);
    const std::size_t capacity = WindowCapacity(text.size(), chunk);
    // Kept from call to call on this thread, as a project's files are
    // compressed one after the other.
    Workspace& workspace = ThreadWorkspace(capacity);
    // Taken without clearing: only what a window writes is touched.
    thread_local Scratch<char> room;
    char* const emitted = room.Get(Workspace::OutputRoom(workspace.capacity()));
    std::string out;
    ForEachWindow(ac, text, chunk, [&](const Window& window) {
        char* dest = emitted;
        const std::size_t next = workspace.Process(ac, window, interiors, dest);
        out.append(emitted, static_cast<std::size_t>(dest - emitted));
        if (window.a == 0) {
            detail::ReserveAsFirstPartGrew(out, next, text.size());
        }
        return next;
    });
    return out;
}

} // namespace

namespace detail {

std::string CompressChunked(std::string_view text, std::size_t chunk) {
    return CompressWith(Automaton::Instance(), text, chunk, nullptr);
}

std::size_t CompressChunkedTo(std::string_view text, std::size_t chunk, char* out) {
    const Automaton& ac = Automaton::Instance();
    chunk = ClampChunk(chunk);
    Workspace& workspace = ThreadWorkspace(WindowCapacity(text.size(), chunk));
    char* dest = out;
    ForEachWindow(ac, text, chunk, [&](const Window& window) {
        return workspace.Process(ac, window, nullptr, dest);
    });
    return static_cast<std::size_t>(dest - out);
}

std::size_t CompressInTwoTo(std::string_view text, std::size_t chunk, char* out) {
    const std::size_t cut = SafeCut(text, 0, text.size() / 2);
    if (cut == text.size()) {
        return CompressChunkedTo(text, chunk, out);
    }
    const std::string_view left = text.substr(0, cut);
    const std::string_view right = text.substr(cut);
    // The right half goes behind all the room that the left one may take
    // and is moved down to the left's end afterwards.
    char* rightOut = out + CompressRoom(left.size()) - kOverwrite;
    std::size_t rightLength = 0;
    std::thread worker;
    try {
        worker = std::thread([&] { rightLength = CompressChunkedTo(right, chunk, rightOut); });
    } catch (const std::system_error&) {
        // No thread to be had: the whole text in this one.
        return CompressChunkedTo(text, chunk, out);
    }
    const std::size_t leftLength = CompressChunkedTo(left, chunk, out);
    worker.join();
    std::memmove(out + leftLength, rightOut, rightLength);
    return leftLength + rightLength;
}

} // namespace detail

std::string Compress(std::string_view text) {
    return detail::CompressChunked(text, detail::kDefaultChunk);
}

std::string Compress(std::string_view text, const PhraseDictionary& dictionary) {
    if (!dictionary.HasTableOrder()) {
        throw DictionaryError("table-order compression cannot take this dictionary (" +
                              dictionary.WhyNoTableOrder() + "; it takes phrases of at most " +
                              std::to_string(PhraseDictionary::kMaxTableOrderPhraseLength) +
                              " characters and at most " +
                              std::to_string(automaton::kStateMask + 1) +
                              " automaton states); fewest-bytes compression takes it");
    }
    thread_local std::vector<std::uint8_t> interiors;
    MarkGroupInteriors(text, interiors);
    return CompressWith(*dictionary.Compiled().engine, text, detail::kDefaultChunk,
                        interiors.data());
}

bool CompressInPieces(std::string_view text, std::size_t pieceLength,
                      const std::function<bool(std::string_view)>& sink) {
    pieceLength = std::max<std::size_t>(pieceLength, 1);
    std::size_t room = 0;
    std::unique_ptr<char[]> buffer;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t cut = detail::SafeCut(text, from, from + pieceLength);
        const std::string_view piece = text.substr(from, cut - from);
        // A piece grows past pieceLength only where no cut is near.
        if (CompressRoom(piece.size()) > room) {
            room = CompressRoom(std::max(piece.size(), pieceLength));
            buffer = detail::MakeUninitializedArray<char>(room);
        }
        if (!sink({buffer.get(), CompressTo(piece, buffer.get())})) {
            return false;
        }
        from = cut;
    }
    return true;
}

namespace detail {

std::size_t SafeCut(std::string_view text, std::size_t from, std::size_t near) {
    // Behind a break byte no occurrence reaches across, so no occurrence of
    // one piece overlaps one of the other, and each piece decides exactly as
    // the whole text would.
    const Automaton& ac = Automaton::Instance();
    if (near >= text.size()) {
        return text.size();
    }
    for (std::size_t cut = near; cut > from; --cut) {
        if (ac.IsBreak(text[cut - 1])) {
            return cut;
        }
    }
    for (std::size_t at = std::max(near, from); at < text.size(); ++at) {
        if (ac.IsBreak(text[at])) {
            return at + 1;
        }
    }
    return text.size();
}

} // namespace detail

std::size_t CompressTo(std::string_view text, char* out) {
    if (text.size() >= detail::kTwoThreadsFrom) {
        return detail::CompressInTwoTo(text, detail::kDefaultChunk, out);
    }
    return detail::CompressChunkedTo(text, detail::kDefaultChunk, out);
}

std::size_t CompressRoom(std::size_t size) {
    // Every code stands for at least kMinPhraseLength bytes. Two halves
    // compressed apart may each write kOverwrite bytes past their end, and
    // the longest results of two halves are together at most that of the
    // whole.
    return size / kMinPhraseLength * kCodeLength + size % kMinPhraseLength + 2 * kOverwrite;
}

} // namespace zumbrel
