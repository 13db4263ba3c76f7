#include "mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace zumbrel::cli {

namespace {
// Below this a read costs less than setting up the mapping.
constexpr off_t kSmallestMapped = off_t{1} << 20;
} // namespace

MappedFile::MappedFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kSmallestMapped) {
        return;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED) {
        return;
    }
    data_ = data;
    size_ = size;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

} // namespace zumbrel::cli
