#pragma once

// Independent pieces of work spread over the machine's cores.

#include <cstddef>
#include <functional>

namespace zumbrel {

// Runs work(i) for every i in [0, count), on the calling thread and as many
// others as the machine has cores for (none where threads cannot be had).
// `claimed(i)`, when given, is called on the calling thread once for each i,
// in order, when i is taken or soon after: for a progress line. The first
// exception that a piece throws is thrown again here once all threads are
// done; pieces not yet taken by then are not run.
void ForEachIndexInParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                            const std::function<void(std::size_t)>& claimed = {});

} // namespace zumbrel
