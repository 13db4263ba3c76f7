#pragma once

#include <cstddef>
#include <string_view>

namespace zumbrel::cli {

// A regular file of at least a megabyte, mapped read-only with all its pages
// made present at once. Its bytes are then the system's cached copy: neither
// copied nor taken as fresh memory, which costs more than compressing them.
// The file must not be cut short while it is mapped.
class MappedFile {
public:
    // Maps the file open on `fd` from its start. Empty when the file is no
    // regular file, is small, or cannot be mapped; the caller then reads it.
    explicit MappedFile(int fd);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool mapped() const { return data_ != nullptr; }
    std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zumbrel::cli
