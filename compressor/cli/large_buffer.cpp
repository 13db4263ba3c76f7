#include "large_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace zumbrel::cli {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
} // namespace

void PreferHugePagesForTheHeap() {
#if defined(__GLIBC__)
    // Every thread takes its memory from this heap: a thread's own heap
    // would be mapped page by page, and each page first touched costs more
    // than the threads lose waiting on one another.
    ::mallopt(M_ARENA_MAX, 1);
    // The heap grows by this much at a time; a block taken now makes it
    // grow, so that the huge pages asked for below have room in it.
    ::mallopt(M_TOP_PAD, static_cast<int>(16 * kHugePage));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(32 * kHugePage));
    void* probe = std::malloc(64 * 1024);
    const auto start = (reinterpret_cast<std::uintptr_t>(probe) + kHugePage - 1) &
                       ~(std::uintptr_t{kHugePage} - 1);
    std::free(probe);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (probe != nullptr && end > start) {
        // A wish, as for LargeBuffer. The heap grows at its end, within the
        // same mapping, which keeps the wish.
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#endif
}

LargeBuffer::LargeBuffer(std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    // Mapped one huge page larger, so that an aligned start can be chosen.
    const std::size_t rounded = (capacity + kHugePage - 1) / kHugePage * kHugePage;
    mappingSize_ = rounded + kHugePage;
    mapping_ =
        ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    data_ = reinterpret_cast<char*>(aligned);
    capacity_ = rounded;
    // A wish: where the system does not follow it, nothing changes.
    ::madvise(data_, capacity_, MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() {
    Release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingSize_ = std::exchange(other.mappingSize_, 0);
    }
    return *this;
}

void LargeBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    LargeBuffer larger(capacity);
    if (size_ > 0) {
        std::memcpy(larger.data_, data_, size_);
    }
    larger.size_ = size_;
    *this = std::move(larger);
}

void LargeBuffer::Release() {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mappingSize_);
    }
}

} // namespace zumbrel::cli
