#pragma once

#include "kestrow/name_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// How one text is written into a six-byte field: at most six characters,
// a character without a code becomes 0x00, shorter texts are padded with
// 0x00. `cut` receives the characters past the sixth, `uncoded` those of the
// first six that have no code (both UTF-8), for warnings.
Field EncodeName(std::string_view text, std::string* cut = nullptr, std::string* uncoded = nullptr);
// How a field reads: each byte decoded, bytes without a character dropped.
std::string DecodeField(const Field& bytes);

namespace ASCIIControl {

// The game's character code. EncodeChar takes one character in UTF-8 and
// gives its byte, or nothing for an empty text, more than one character or
// a character outside the code. DecodeByte gives the character of a byte, or
// nothing for the 192 bytes without one.
std::optional<std::uint8_t> EncodeChar(std::string_view character);
std::optional<char> DecodeByte(std::uint8_t byte);

} // namespace ASCIIControl

} // namespace kestrow
