#pragma once

// Internal: CoilSnake's text for bytes, as its projects' YAML files hold it.
// A character c stands for the byte ord(c) + 0x30 (so the space is 0x50), and
// a bracketed pair of hexadecimal digits such as "[C2]" for one byte; one
// pair of brackets may hold several such pairs separated by white space.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::detail {

// CoilSnake's text: a character c stands for the byte ord(c) + kTextOffset.
inline constexpr int kTextOffset = 0x30;

// A text that stands for no bytes. what() is the reason without the text,
// e.g. "bad bracketed code \"G1\" (...)".
class CoilSnakeTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes that `text` (UTF-8) stands for. Throws CoilSnakeTextError for a
// "[" without a "]", a bad bracketed code, a byte that is not valid UTF-8 or
// a character whose code lies above 0xFF - 0x30.
std::vector<std::uint8_t> EncodeCoilSnakeText(std::string_view text);

} // namespace kestrow::detail
