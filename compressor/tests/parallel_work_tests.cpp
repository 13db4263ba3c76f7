/*
 * Tests ForEachIndexInParallel, which calls a work function once for each index below a count and
 * calls an optional second callback for every index, in ascending order, on the calling thread.
 * The first test checks both on counts of 0, 1 and 2000. The second checks that an exception from
 * a piece surfaces only after every started piece has ended, and that an exception from the second
 * callback is rethrown with its own type.
 */
#include "zumbrel/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ForEachIndexInParallel, RunsEachPieceOnceAndTellsEachOneInOrderOnTheCallingThread) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2000}}) {
        // Pieces may run on several threads at once, so each counter is atomic; `claimed` and
        // `elsewhere` are plain because only the calling thread should touch them.
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::size_t> claimed;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        zumbrel::ForEachIndexInParallel(
            count, [&](std::size_t i) { runs[i].fetch_add(1); },
            [&](std::size_t i) {
                // Becomes true if any call to the second callback comes from a thread other than
                // the caller.
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                claimed.push_back(i);
            });
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
        }
        ASSERT_EQ(claimed.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(claimed[i], i);
        }
        EXPECT_FALSE(elsewhere);
    }
}

TEST(ForEachIndexInParallel, ThrowsAPiecesExceptionOnceAllThreadsAreDone) {
    // Counts pieces that started but have not returned.
    std::atomic<int> running{0};
    EXPECT_THROW(zumbrel::ForEachIndexInParallel(500,
                                                 [&](std::size_t i) {
                                                     running.fetch_add(1);
                                                     if (i == 7) {
                                                         throw std::runtime_error("piece 7");
                                                     }
                                                     // Piece 7 throws before this step and never
                                                     // decrements, so the count ends at 1 only if every
                                                     // other started piece finished before the call
                                                     // threw.
                                                     running.fetch_sub(1);
                                                 }),
                 std::runtime_error);
    // The failed piece never finished; every other piece that started did.
    EXPECT_EQ(running.load(), 1);
    // A claim that throws is thrown again the same way.
    EXPECT_THROW(zumbrel::ForEachIndexInParallel(
                     500, [](std::size_t) {},
                     [](std::size_t i) {
                         if (i == 3) {
                             throw std::logic_error("claim 3");
                         }
                     }),
                 std::logic_error);
}

} // namespace
