#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrow {

inline constexpr int kFieldCount = 49;
inline constexpr int kFieldLength = 6;
inline constexpr int kTableLength = kFieldCount * kFieldLength; // 294 bytes
// 1-based position of field 1 in an image that starts with a 512-byte copier
// header. In an image without one the table lies 512 bytes earlier.
inline constexpr std::int32_t kFirstPosition = 1439440;
inline constexpr std::int32_t kCopierHeaderLength = 512;

// 1-based position (headered layout) of field k, k = 1 to 49.
constexpr std::int32_t FieldPosition(int k) {
    return kFirstPosition + kFieldLength * (k - 1);
}

// The seven groups of seven fields, in field order.
inline constexpr std::array<std::string_view, 7> kGroupLabels = {
    "Ness:", "Paula:", "Jeff:", "Poo:", "King:", "Favorite Food:", "Favorite Thing:"};

using Names = std::array<std::string, kFieldCount>; // UTF-8 texts, field order

// A failed file operation: the path and the system's own text for the
// failure ("Permission denied", "Is a directory", ...) or our own reason
// ("file too short to hold the name table").
class RomError : public std::runtime_error {
public:
    RomError(std::string path, std::string reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// Where the name table lies in one particular file.
struct RomLayout {
    bool headered = true;
    // 0-based offset of field 1's first byte.
    std::int64_t tableOffset = kFirstPosition - 1;
};

struct NameTable {
    RomLayout layout;
    Names names; // each as it reads: six characters unless bytes were dropped
};

// Opens the file once, decides its layout, checks that it holds the whole
// table and reads all 49 fields. Throws RomError; never creates a file.
NameTable ReadNameTable(const std::string& path);

// Opens the file once for reading and writing (never creating or growing
// it), checks it, and writes the table in one go. A field whose current bytes
// already read as the text to be written is left exactly as it is, so a load
// followed by a save without edits leaves the file byte-identical. Throws
// RomError; a failure at open or at the check leaves the file untouched.
void WriteNameTable(const std::string& path, const Names& names);

// How one text is written into a six-byte field: at most six characters,
// a character without a code becomes 0x00, shorter texts are padded with
// 0x00. `cut` receives the characters past the sixth, `uncoded` those of the
// first six that have no code (both UTF-8), for warnings.
std::array<std::uint8_t, kFieldLength> EncodeName(std::string_view text, std::string* cut = nullptr,
                                                  std::string* uncoded = nullptr);
// How a field reads: each byte decoded, bytes without a character dropped.
std::string DecodeField(const std::array<std::uint8_t, kFieldLength>& bytes);

namespace ASCIIControl {

// The game's character code. EncodeChar takes one character in UTF-8 and
// gives its byte, or nothing for an empty text, more than one character or
// a character outside the code. DecodeByte gives the character of a byte, or
// nothing for the 192 bytes without one.
std::optional<std::uint8_t> EncodeChar(std::string_view character);
std::optional<char> DecodeByte(std::uint8_t byte);

// The path of the chosen ROM image. Empty at start; only the picker sets it.
extern std::string RomPath;

// One field access on the file named by RomPath. `position` is the 1-based
// position of the field's first byte in the headered layout (FieldPosition);
// the file's layout is decided at every call. `lastIndex` is the index of the
// field's last byte (5 for the name fields). Both throw RomError.
std::string ReadField(std::int32_t position, std::int16_t lastIndex);
void WriteField(std::int32_t position, std::int16_t lastIndex, std::string_view text);

} // namespace ASCIIControl

} // namespace kestrow
