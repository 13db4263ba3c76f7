#pragma once

// Internals of the single-scan engine, for the engine's own files, the tests
// and the benchmark. Not part of the interface that the programs use.

#include "zumbrel/dictionary.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zumbrel::detail {

// The longest phrase of a dictionary.
inline constexpr std::size_t kMaxPhraseLength = 16;

// The most entries of a dictionary: the codes [15 00] to [17 FF].
inline constexpr std::size_t kMaxEntries = 3 * 256;

// How far a window must reach past the last start whose decision it commits.
// A decision can only be disturbed by an occurrence that the window cuts off
// at its right end; the disturbance travels left only by moving to an
// occurrence of a strictly later entry that overlaps the one before it, so at
// most one hop per entry, of fewer than kMaxPhraseLength bytes each.
inline constexpr std::size_t kLookahead = kMaxEntries * kMaxPhraseLength;

// The number of text bytes that one window commits when no break is near.
inline constexpr std::size_t kDefaultChunk = 32 * 1024;

// Compress() with a chosen chunk length, so that tests can force long
// unbroken texts across many window boundaries with little text.
std::string CompressChunked(std::string_view text, std::size_t chunk);
std::size_t CompressChunkedTo(std::string_view text, std::size_t chunk, char* out);

// From this length on, CompressTo() works on two halves of the text at once.
inline constexpr std::size_t kTwoThreadsFrom = std::size_t{1} << 20;

// CompressChunkedTo() on two halves of the text, in two threads: the halves
// meet behind a byte that occurs in no phrase, near the middle. A text
// without such a byte is done in one piece.
std::size_t CompressInTwoTo(std::string_view text, std::size_t chunk, char* out);

// A place where the text may be cut so that its two sides, compressed
// apart, give exactly the result of the whole: right behind a byte that
// occurs in no phrase of the game's dictionary. The nearest such place after
// `from` and at or before `near`, else the nearest after `near`, else the
// text's end.
std::size_t SafeCut(std::string_view text, std::size_t from, std::size_t near);

// Room in `out` for the whole result of `total` bytes of input, estimated
// from how much the first `done` of them grew, so that the result is rarely
// moved while it grows.
inline void ReserveAsFirstPartGrew(std::string& out, std::size_t done, std::size_t total) {
    if (done == 0 || done >= total) {
        return;
    }
    const double growth = static_cast<double>(out.size()) / static_cast<double>(done);
    out.reserve(static_cast<std::size_t>(static_cast<double>(total) * growth * 1.05) + 64);
}

// True when the entry's phrase contains the phrase of an earlier entry. Such
// an entry can never match during a run, so the engine does not search it.
bool IsShadowed(std::size_t entry);

} // namespace zumbrel::detail
