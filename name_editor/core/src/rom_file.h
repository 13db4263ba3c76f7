#pragma once

// Internal: one open ROM image, its layout and checked byte access.

#include "kestrow/ascii_control.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrow::detail {

// The system's text for an errno value ("Permission denied", ...).
std::string SystemText(int error);

// Decides where the name table lies in a file of `size` bytes whose bytes at
// 0xFFC0 and 0x101C0 are given (empty when the file ends before them).
RomLayout DecideLayout(std::int64_t size, std::string_view titleAt0xFFC0,
                       std::string_view titleAt0x101C0);

// An open regular file. Opening never creates the file; every failure is
// thrown as RomError naming the path and the system's text.
class RomFile {
public:
    enum class Mode { Read, ReadWrite };

    RomFile(std::string path, Mode mode);
    ~RomFile();
    RomFile(const RomFile&) = delete;
    RomFile& operator=(const RomFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }
    const RomLayout& layout() const { return layout_; }

    // Throws unless the file holds the whole name table and the `count`
    // bytes from `offset`.
    void RequireTable() const;
    void RequireRange(std::int64_t offset, std::int64_t count) const;

    void ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t count) const;
    void WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t count);

    // Closes the file and reports a failed close (a write may only fail there).
    void Close();

private:
    [[noreturn]] void Fail(int error) const;

    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    RomLayout layout_;
};

} // namespace kestrow::detail
