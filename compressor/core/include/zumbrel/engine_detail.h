#pragma once

// Internals of the single-scan engine, exposed for the tests and the
// benchmark. Not part of the interface that the programs use.

#include "zumbrel/dictionary.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zumbrel::detail {

// The longest phrase of the dictionary.
inline constexpr std::size_t kMaxPhraseLength = 16;

// How far a window must reach past the last start whose decision it commits.
// A decision can only be disturbed by an occurrence that the window cuts off
// at its right end; the disturbance travels left only by moving to an
// occurrence of a strictly later entry that overlaps the one before it, so at
// most kDictionarySize hops of fewer than kMaxPhraseLength bytes each.
inline constexpr std::size_t kLookahead = kDictionarySize * kMaxPhraseLength;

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

// True when the entry's phrase contains the phrase of an earlier entry. Such
// an entry can never match during a run, so the engine does not search it.
bool IsShadowed(std::size_t entry);

} // namespace zumbrel::detail
