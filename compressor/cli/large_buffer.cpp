#include "large_buffer.h"

#include <cstdint>
#include <sys/mman.h>

namespace zumbrel::cli {

void ReserveLarge(std::string& buffer, std::size_t capacity) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    buffer.reserve(capacity);
    if (buffer.capacity() < kHugePage) {
        return;
    }
    // Only whole huge pages inside the buffer can be given as such. The
    // advice is a wish: where the system does not follow it, nothing changes.
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + buffer.capacity()) & ~(kHugePage - 1);
    if (first < last) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

} // namespace zumbrel::cli
