#pragma once

// The 49 name fields of the naming screens: where the table lies in a ROM
// image, and reading and writing it as a whole.

#include <array>
#include <cstdint>
#include <functional>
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
    // Whether the game's internal title stands where one of the two layouts
    // puts it. A file without it may be anything that merely is long enough,
    // so the programs write to it only when the user asks for that.
    bool titled = true;
};

using Field = std::array<std::uint8_t, kFieldLength>; // one field's bytes
using Fields = std::array<Field, kFieldCount>;        // the table, field order

struct NameTable {
    RomLayout layout;
    Names names;   // each as it reads: six characters unless bytes were dropped
    Fields fields; // the bytes as they stand in the file
};

// The game keeps the names of the four heroes (the first four groups, fields
// 1 to 28) in five bytes; only the pet, the favourite food and the favourite
// thing use all six. A hero field whose sixth byte is not 0x00 holds a name
// the game cannot show as typed.
inline constexpr int kHeroFieldCount = 4 * 7;
inline constexpr int kHeroNameLength = 5;
constexpr bool IsHeroField(int index) { // 0-based
    return index >= 0 && index < kHeroFieldCount;
}
constexpr bool TooLongForHero(int index, const Field& bytes) {
    return IsHeroField(index) && bytes[kHeroNameLength] != 0x00;
}
// The label of the group that holds field `index` (0-based), without its colon.
std::string_view GroupName(int index);

// Opens the file once, decides its layout, checks that it holds the whole
// table and reads all 49 fields. Throws RomError; never creates a file.
NameTable ReadNameTable(const std::string& path);

// Opens the file once for reading and writing (never creating or growing it)
// and holds an exclusive flock on it until the end. Reads the table, asks
// `plan` for the bytes every field should hold, and writes the stretch from
// the first to the last field whose bytes differ in one write, after checking
// the file's size again on the open descriptor; fields outside that stretch
// are never written, and a file truncated meanwhile is refused instead of
// grown. When the write fails or stops short (a full disk, a quota, a file
// size limit), the bytes that were there before are put back before the
// error is reported, so that the table is never left half written. `plan` may
// throw to refuse; nothing is written then. Throws RomError.
void UpdateNameTable(const std::string& path, const std::function<Fields(const NameTable&)>& plan);

// The bytes that writing `names` over `current` gives: a field whose current
// bytes already read as its text keeps them exactly (so a load followed by a
// save without edits changes nothing); any other field gets its encoded text.
Fields PlanNames(const NameTable& current, const Names& names);

// UpdateNameTable with PlanNames: what the editor's Apply does.
void WriteNameTable(const std::string& path, const Names& names);

} // namespace kestrow
