/*
 * Runs work(i) for every index below count on the calling thread and up to one helper per further
 * core. Each thread takes the next index from a shared atomic counter. The first exception from
 * work or claimed is kept and rethrown after all helpers are joined; once it is recorded, take()
 * hands out count, so each thread stops after its current piece. When claimed is set, it is called
 * in index order on the calling thread only, for every index up to the one that thread runs next,
 * and for the rest at the end unless something failed.
 */
#include "zumbrel/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zumbrel {

void ForEachIndexInParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                            const std::function<void(std::size_t)>& claimed) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure;
    std::exception_ptr first;
    const auto take = [&]() -> std::size_t {
        return failed.load(std::memory_order_relaxed)
                   ? count
                   : next.fetch_add(1, std::memory_order_relaxed);
    };
    // Keeps the first exception; the others stop at their next piece.
    const auto fail = [&] {
        const std::lock_guard<std::mutex> lock(failure);
        if (!first) {
            first = std::current_exception();
        }
        failed.store(true, std::memory_order_relaxed);
    };
    const auto run = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            fail();
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    // The calling thread works too, so one fewer helper is started; a count of 0 starts none.
    const std::size_t wanted = std::min<std::size_t>(cores, count) - (count > 0 ? 1 : 0);
    for (std::size_t t = 0; t < wanted; ++t) {
        try {
            helpers.emplace_back([&] {
                for (std::size_t i = take(); i < count; i = take()) {
                    run(i);
                }
            });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones there are do the rest.
            break;
        }
    }
    std::size_t reported = 0;
    const auto report = [&](std::size_t upTo) {
        for (; claimed && reported < std::min(upTo, count); ++reported) {
            claimed(reported);
        }
    };
    try {
        for (std::size_t i = take(); i < count; i = take()) {
            report(i + 1);
            run(i);
        }
    } catch (...) {
        // From `claimed`.
        fail();
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (first) {
        std::rethrow_exception(first);
    }
    report(count);
}

} // namespace zumbrel
