/*
 * Hands out indexes from one shared atomic counter to several threads, the calling one among them,
 * and returns once the pool's jthreads have joined.
 */
#include "cli/parallel_batch.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace skarvo::cli {

void RunParallel(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) task(i);
    };
    // With 8 workers and 3 tasks this is 3: two started threads and the caller.
    const std::size_t threads = std::min<std::size_t>(std::max(workers, 1u), count);
    if (threads <= 1) {
        work();
        return;
    }
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
}

}  // namespace skarvo::cli
