/*
 * Finds where the name table lies in a ROM image and decodes or rewrites it, both for an image
 * held in memory and, through DecideLayout and DecodeTable, for the file code. DecideLayout picks
 * the plain or headered layout from the title bytes and the size. ImageLayout takes those title
 * bytes from the image itself. ReadNameTable checks that the image reaches the end of the table
 * before decoding it, and UpdateNameTable reads the table, asks the caller's plan for new fields
 * and copies them back in place.
 */
#include "kestrow/rom_image.h"

#include "kestrow/ascii_control.h"

#include "rom_layout.h"

#include <algorithm>

namespace kestrow {

namespace detail {

namespace {

constexpr std::int64_t kBankSize = 32 * 1024;

} // namespace

// A found title decides the layout, the plain position first; only without a title does the size
// decide. Example: a 2,097,664-byte image with no title leaves 512 over 64 whole banks, so it is
// taken as headered.
RomLayout DecideLayout(std::int64_t size, std::string_view titleAt0xFFC0,
                       std::string_view titleAt0x101C0) {
    bool headered;
    if (titleAt0xFFC0 == kTitle) {
        headered = false;
    } else if (titleAt0x101C0 == kTitle) {
        headered = true;
    } else {
        // No title where either layout puts it: an image of whole 32 KiB
        // banks has no copier header; anything else keeps the positions of
        // the headered layout.
        headered = size % kBankSize != 0;
    }
    RomLayout layout;
    layout.headered = headered;
    layout.titled = titleAt0xFFC0 == kTitle || titleAt0x101C0 == kTitle;
    // The headered table starts at kFirstPosition - 1; a plain image holds it kCopierHeaderLength
    // bytes earlier.
    layout.tableOffset = kFirstPosition - 1 - (headered ? 0 : kCopierHeaderLength);
    return layout;
}

NameTable DecodeTable(const RomLayout& layout, const std::uint8_t* table) {
    NameTable decoded;
    decoded.layout = layout;
    for (int k = 0; k < kFieldCount; ++k) {
        // Field k is the kFieldLength bytes starting at k * kFieldLength; the raw bytes are kept
        // beside the decoded name.
        std::copy_n(table + k * kFieldLength, kFieldLength, decoded.fields[k].begin());
        decoded.names[k] = DecodeField(decoded.fields[k]);
    }
    return decoded;
}

} // namespace detail

namespace {

// Gives an empty view when the image ends before the whole title, which DecideLayout then reads as
// no title there.
std::string_view TitleAt(std::span<const std::uint8_t> image, std::int64_t offset) {
    const auto length = static_cast<std::int64_t>(detail::kTitle.size());
    if (offset + length > static_cast<std::int64_t>(image.size()))
        return {};
    return {reinterpret_cast<const char*>(image.data() + offset), detail::kTitle.size()};
}

} // namespace

RomLayout ImageLayout(std::span<const std::uint8_t> image) {
    return detail::DecideLayout(static_cast<std::int64_t>(image.size()),
                                TitleAt(image, detail::kTitleOffsetPlain),
                                TitleAt(image, detail::kTitleOffsetHeadered));
}

NameTable ReadNameTable(std::span<const std::uint8_t> image, const std::string& name) {
    const RomLayout layout = ImageLayout(image);
    if (static_cast<std::int64_t>(image.size()) < layout.tableOffset + kTableLength)
        throw RomError(name, "file too short to hold the name table");
    return detail::DecodeTable(layout, image.data() + layout.tableOffset);
}

void UpdateNameTable(std::span<std::uint8_t> image, const std::string& name,
                     const std::function<Fields(const NameTable&)>& plan) {
    const NameTable current = ReadNameTable(image, name);
    // The plan runs before any byte is written, so a plan that throws leaves the image as it was.
    const Fields wanted = plan(current);
    std::uint8_t* table = image.data() + current.layout.tableOffset;
    for (int k = 0; k < kFieldCount; ++k)
        std::copy(wanted[k].begin(), wanted[k].end(), table + k * kFieldLength);
}

} // namespace kestrow
