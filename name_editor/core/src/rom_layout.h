#pragma once

// Internal: the layout decision and the table's decoding, shared by the file
// and the in-memory routines.

#include "kestrow/name_table.h"

#include <cstdint>
#include <string_view>

namespace kestrow::detail {

inline constexpr std::string_view kTitle = "EARTH BOUND";
// Where the internal title lies in an image without and with a copier header.
inline constexpr std::int64_t kTitleOffsetPlain = 0xFFC0;
inline constexpr std::int64_t kTitleOffsetHeadered = kTitleOffsetPlain + kCopierHeaderLength;

// Decides where the name table lies in a file of `size` bytes whose bytes at
// 0xFFC0 and 0x101C0 are given (empty when the file ends before them).
RomLayout DecideLayout(std::int64_t size, std::string_view titleAt0xFFC0,
                       std::string_view titleAt0x101C0);

// The table of `layout` from its 294 bytes, field order: the fields and the
// names they read as.
NameTable DecodeTable(const RomLayout& layout, const std::uint8_t* table);

} // namespace kestrow::detail
