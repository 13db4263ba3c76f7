#include "kestrow/ascii_control.h"

#include "rom_file.h"
#include "utf8.h"

#include <algorithm>
#include <vector>

namespace kestrow {

namespace {

// Byte -> character for the 64 coded bytes, 0 for the others (the space's
// byte 0x00 is handled on its own).
constexpr std::array<char, 256> MakeDecodeTable() {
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
        ++index;
        i += n;
    }
    return bytes;
}

std::string DecodeBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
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

std::string RomPath;

std::optional<std::uint8_t> EncodeChar(std::string_view character) {
    // Only one-character texts have a code, and all 64 are ASCII.
    if (character.size() != 1)
        return std::nullopt;
    return EncodeAscii(character[0]);
}

std::optional<char> DecodeByte(std::uint8_t byte) {
    if (byte != 0x00 && kDecode[byte] == 0)
        return std::nullopt;
    return kDecode[byte];
}

namespace {

// 0-based offset of a field given by its headered 1-based position, in the
// layout of this particular file: the same distance from the table's start.
std::int64_t FieldOffset(const detail::RomFile& file, std::int32_t position) {
    return file.layout().tableOffset + (std::int64_t{position} - kFirstPosition);
}

std::size_t FieldLength(std::int16_t lastIndex) {
    return lastIndex < 0 ? 0 : static_cast<std::size_t>(lastIndex) + 1;
}

} // namespace

std::string ReadField(std::int32_t position, std::int16_t lastIndex) {
    detail::RomFile file(RomPath, detail::RomFile::Mode::Read);
    file.RequireTable();
    const std::int64_t offset = FieldOffset(file, position);
    std::vector<std::uint8_t> bytes(FieldLength(lastIndex));
    file.RequireRange(offset, static_cast<std::int64_t>(bytes.size()));
    file.ReadAt(offset, bytes.data(), bytes.size());
    file.Close();
    return DecodeBytes(bytes.data(), bytes.size());
}

void WriteField(std::int32_t position, std::int16_t lastIndex, std::string_view text) {
    detail::RomFile file(RomPath, detail::RomFile::Mode::ReadWrite);
    file.RequireTable();
    const std::int64_t offset = FieldOffset(file, position);
    std::vector<std::uint8_t> current(FieldLength(lastIndex));
    file.RequireRange(offset, static_cast<std::int64_t>(current.size()));
    file.ReadAt(offset, current.data(), current.size());
    // A text that the field already reads as is left alone, so bytes outside
    // the character code survive a load followed by a save.
    if (DecodeBytes(current.data(), current.size()) != text) {
        const std::vector<std::uint8_t> bytes = EncodeText(text, current.size(), nullptr, nullptr);
        file.WriteAt(offset, bytes.data(), bytes.size());
    }
    file.Close();
}

} // namespace ASCIIControl

} // namespace kestrow
