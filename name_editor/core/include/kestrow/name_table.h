#pragma once

// The 49 name fields of the naming screens: where the table lies in a ROM
// image, and reading and writing it as a whole.

#include <array>
#include <cstdint>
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

} // namespace kestrow
