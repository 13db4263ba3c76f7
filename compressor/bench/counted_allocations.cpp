/*
 * Replaces the global operator new and delete so that every allocation is counted by its usable
 * size, in a shared live total and a running peak. StartPeakMeasurement resets the peak to the
 * bytes live now, and PeakSinceStart reports the highest live total since then, less that start.
 */
#include "counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gPeakBytes{0};

void* Allocate(std::size_t size) {
    // A request of zero bytes asks malloc for one, so new still returns a distinct non-null
    // pointer.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // Counts the usable size, which can exceed the request, because Release subtracts the same
    // usable size and the two must balance.
    const std::size_t live =
        gLiveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
        malloc_usable_size(p);
    std::size_t peak = gPeakBytes.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads peak, so the loop stops once another thread has
    // stored a peak at least as large or this store succeeds.
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Release(void* p) noexcept {
    if (p != nullptr) {
        gLiveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
        std::free(p);
    }
}
} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace zumbrel::bench {

std::size_t StartPeakMeasurement() {
    const std::size_t live = gLiveBytes.load();
    gPeakBytes.store(live);
    return live;
}

std::size_t PeakSinceStart(std::size_t start) {
    return gPeakBytes.load() - start;
}

} // namespace zumbrel::bench
