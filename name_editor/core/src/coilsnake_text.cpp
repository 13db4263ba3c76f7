/*
 * Turns CoilSnake's text into the bytes it stands for, one byte per character or per bracketed
 * pair of hexadecimal digits. EncodeCoilSnakeText walks the UTF-8 text and hands each bracketed
 * run to EncodeBracketed. Every other character becomes its code point plus the offset.
 * CoilSnakeTextError is thrown at the first part that stands for no byte.
 */
#include "coilsnake_text.h"

#include "char_length.h"

#include <utf8.h>

namespace kestrow::detail {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The codes inside one pair of brackets, appended to `bytes`.
void EncodeBracketed(std::string_view inside, std::vector<std::uint8_t>& bytes) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    std::size_t at = 0;
    while (at < inside.size()) {
        const std::size_t start = inside.find_first_not_of(kSpace, at);
        if (start == std::string_view::npos)
            break;
        // Codes are split on any white space, so "[C2 50]" and "[ C2\t50 ]" both give the bytes C2
        // 50, while one digit or three digits are refused.
        std::size_t end = inside.find_first_of(kSpace, start);
        if (end == std::string_view::npos)
            end = inside.size();
        const std::string_view code = inside.substr(start, end - start);
        if (code.size() != 2 || !IsHexDigit(code[0]) || !IsHexDigit(code[1]))
            throw CoilSnakeTextError("bad bracketed code \"" + std::string(code) +
                                     "\" (a byte is two hexadecimal digits, such as [C2])");
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(code), nullptr, 16)));
        at = end;
    }
}

} // namespace

std::vector<std::uint8_t> EncodeCoilSnakeText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '[') {
            // The first "]" after the "[" closes it, so a second "[" before it becomes part of a
            // code and is refused.
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos)
                throw CoilSnakeTextError("\"[\" without a closing \"]\"");
            // Like CoilSnake, "[]" stands for no byte at all.
            EncodeBracketed(text.substr(i + 1, close - i - 1), bytes);
            i = close + 1;
            continue;
        }
        const std::size_t length = CharLength(text, i);
        // CharLength answers 1 for a byte that starts no well-formed sequence; for a byte of 0x80
        // or more that means malformed UTF-8.
        if (length == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            throw CoilSnakeTextError("the text is not valid UTF-8");
        auto it = text.begin() + static_cast<std::ptrdiff_t>(i);
        // CharLength has already checked this sequence, so the unchecked decoder reads exactly
        // length bytes.
        const char32_t c = utf8::unchecked::next(it);
        // Only code points up to U+00CF fit: 0xCF plus 0x30 is 0xFF, while U+00D0 would need
        // 0x100.
        if (c + kTextOffset > 0xFF)
            throw CoilSnakeTextError(
                "the character \"" + std::string(text.substr(i, length)) +
                "\" stands for no byte (write other bytes as bracketed codes)");
        bytes.push_back(static_cast<std::uint8_t>(c + kTextOffset));
        i += length;
    }
    return bytes;
}

} // namespace kestrow::detail
