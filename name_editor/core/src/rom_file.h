#pragma once

// Internal: one open ROM image, its layout and checked byte access.

#include "kestrow/name_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrow::detail {

// An open regular file. Opening never creates the file; every failure is
// thrown as RomError naming the path and the system's text. The file is
// locked while it is open: shared for reading, exclusive for reading and
// writing, so that a read-modify-write sees no other cooperating writer.
class RomFile {
public:
    enum class Mode { Read, ReadWrite };

    RomFile(std::string path, Mode mode);
    ~RomFile();
    RomFile(const RomFile&) = delete;
    RomFile& operator=(const RomFile&) = delete;

    const RomLayout& layout() const { return layout_; }

    // Throws unless the file holds the whole name table and the `count`
    // bytes from `offset`.
    void RequireTable() const;
    void RequireRange(std::int64_t offset, std::int64_t count) const;

    void ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t count) const;
    // Writes `data` over the `count` bytes from `offset`, which hold
    // `previous`. Checks the file's size again on the descriptor first, so
    // that a file truncated since the open is refused rather than grown. When
    // a write fails or stops short, whatever was written is put back from
    // `previous` before the error is thrown.
    void ReplaceAt(std::int64_t offset, const std::uint8_t* data, const std::uint8_t* previous,
                   std::size_t count);

    // Closes the file and reports a failed close (a write may only fail there).
    void Close();

private:
    [[noreturn]] void Fail(int error) const;
    // Writes from `data` until all `count` bytes are written or a write fails;
    // gives the number written and, on failure, the errno in `error`.
    std::size_t WriteSome(std::int64_t offset, const std::uint8_t* data, std::size_t count,
                          int& error);

    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    RomLayout layout_;
};

} // namespace kestrow::detail
