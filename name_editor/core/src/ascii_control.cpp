/*
 * Converts between text and the fixed-length byte fields that hold names, using a code of 64
 * characters: the space is byte 0x00, and each ASCII letter, digit and the dot is its own value
 * plus 0x30. EncodeName walks the text one UTF-8 character at a time with CharLength. A multi-byte
 * character therefore takes one slot and, having no code, leaves that slot at 0x00. DecodeField
 * goes the other way through a table built at compile time and drops bytes that have no character.
 */
#include "kestrow/ascii_control.h"

#include "char_length.h"

#include <algorithm>
#include <vector>

namespace kestrow {

namespace {

// Byte -> character for the 64 coded bytes, 0 for the others (the space's
// byte 0x00 is handled on its own).
constexpr std::array<char, 256> MakeDecodeTable() {
    // A 0 entry means the byte has no character; for example 'A' (0x41) lands in slot 0x71.
    std::array<char, 256> table{};
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c) + 0x30] = c;
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c) + 0x30] = c;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c) + 0x30] = c;
    table['.' + 0x30] = '.';
    table[0x00] = ' ';
    return table;
}

constexpr std::array<char, 256> kDecode = MakeDecodeTable();

std::optional<std::uint8_t> EncodeAscii(char c) {
    if (c == ' ')
        return 0x00;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
        return static_cast<std::uint8_t>(c + 0x30);
    return std::nullopt;
}

// Encodes the first `length` characters of `text` into `length` bytes, as a
// field is written; see EncodeName.
std::vector<std::uint8_t> EncodeText(std::string_view text, std::size_t length, std::string* cut,
                                     std::string* uncoded) {
    // Slots that are never filled stay 0x00, which decodes as a space, so a short name reads back
    // padded with spaces.
    std::vector<std::uint8_t> bytes(length, 0x00);
    std::size_t index = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = detail::CharLength(text, i);
        const std::string_view character = text.substr(i, n);
        if (index < length) {
            if (auto code = ASCIIControl::EncodeChar(character))
                bytes[index] = *code;
            else if (uncoded)
                uncoded->append(character);
        } else if (cut) {
            cut->append(character);
        }
        // The index counts every character, coded or not, so an uncoded character still uses up
        // its slot; with length 3, "Abcd" fills three slots and puts "d" into `cut`.
        ++index;
        i += n;
    }
    return bytes;
}

std::string DecodeBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    // Bytes without a character are skipped, so the text can be shorter than the bytes; 0x00
    // becomes a space.
    for (std::size_t i = 0; i < count; ++i)
        if (auto c = ASCIIControl::DecodeByte(bytes[i]))
            text.push_back(*c);
    return text;
}

} // namespace

Field EncodeName(std::string_view text, std::string* cut, std::string* uncoded) {
    const std::vector<std::uint8_t> bytes = EncodeText(text, kFieldLength, cut, uncoded);
    Field field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

std::string DecodeField(const Field& bytes) {
    return DecodeBytes(bytes.data(), bytes.size());
}

namespace ASCIIControl {

std::optional<std::uint8_t> EncodeChar(std::string_view character) {
    // Only one-character texts have a code, and all 64 are ASCII.
    if (character.size() != 1)
        return std::nullopt;
    return EncodeAscii(character[0]);
}

std::optional<char> DecodeByte(std::uint8_t byte) {
    // A 0 in the table is the mark of a byte with no character.
    if (byte != 0x00 && kDecode[byte] == 0)
        return std::nullopt;
    return kDecode[byte];
}

} // namespace ASCIIControl

} // namespace kestrow
