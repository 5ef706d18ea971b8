/*
 * Checks how the pool behaves when the system gives it fewer threads than asked for and when a
 * task throws. LimitedStarter stands between the pool and the real thread start and refuses after
 * a set number. RunCounted hands the pool a batch and counts the runs of each task, so a lost or
 * repeated task shows as a number other than 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cli/thread_pool.h"

namespace skarvo::cli {
namespace {

// Starts real threads until `allowed` have been started, then refuses as a
// process limit does.
class LimitedStarter {
public:
    explicit LimitedStarter(unsigned allowed) : allowed_(allowed) {}

    ThreadPool::ThreadStarter Starter() {
        // Holds a pointer to this object, so the starter has to outlive the pool that calls it;
        // the test declares it first, and it is destroyed last.
        return [this](std::function<void(std::stop_token)> body) {
            if (started_ == allowed_) throw std::system_error(EAGAIN, std::generic_category(), "no more threads");
            ++started_;
            return ThreadPool::StartThread(std::move(body));
        };
    }
    unsigned Started() const { return started_; }

private:
    unsigned allowed_;
    unsigned started_ = 0;
};

// Runs count tasks and gives how often each ran.
std::vector<int> RunCounted(ThreadPool& pool, std::size_t count) {
    // Atomic, as tasks may run on several threads at once. The counts start at zero and are read
    // once Run has returned, which relies on Run waiting for its tasks.
    const auto runs = std::make_unique<std::atomic<int>[]>(count);
    pool.Run(count, [&](std::size_t task) { ++runs[task]; });
    std::vector<int> counts;
    for (std::size_t i = 0; i < count; ++i) counts.push_back(runs[i]);
    return counts;
}

TEST(ThreadPool, CarriesOnWithTheThreadsItGotAndRunsEveryTaskOnce) {
    struct Case {
        unsigned Asked;
        unsigned Allowed;
        std::size_t Tasks;
    };
    for (const Case c : {Case{1, 0, 5}, Case{4, 0, 9}, Case{4, 1, 9}, Case{4, 3, 9}, Case{64, 3, 200},
                         Case{8, 100, 100}, Case{3, 2, 0}, Case{16, 15, 1}}) {
        SCOPED_TRACE(::testing::Message() << "asked " << c.Asked << ", allowed " << c.Allowed);
        LimitedStarter starter(c.Allowed);
        ThreadPool pool(c.Asked, starter.Starter());
        // The calling thread counts as one of the pool's, so at most Asked - 1 are started: asked
        // 4, allowed 1 gives min(3, 1) + 1 = 2 threads, 1 of them started. Asked 1 starts none.
        const unsigned expected = std::min(c.Asked - 1, c.Allowed) + 1;
        EXPECT_EQ(pool.Threads(), expected);
        EXPECT_EQ(starter.Started(), expected - 1);
        // Twice: the same workers take the second batch.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(RunCounted(pool, c.Tasks), std::vector<int>(c.Tasks, 1)) << "round " << round;
        }
    }
}

TEST(ThreadPool, ATaskThatThrowsStopsNoOtherAndItsErrorComesBack) {
    for (const unsigned threads : {1u, 4u}) {
        ThreadPool pool(threads);
        std::atomic<int> ran = 0;
        EXPECT_THROW(pool.Run(20,
                              [&](std::size_t task) {
                                  ++ran;
                                  // Tasks 3, 10 and 17 throw, and Run can throw just one of the
                                  // three errors. The count goes up before the throw, so 20
                                  // includes the failing tasks.
                                  if (task % 7 == 3) throw std::runtime_error("task failed");
                              }),
                     std::runtime_error);
        EXPECT_EQ(ran, 20) << threads << " threads";
        // The pool takes a further batch after the failure, and no old error may come out of it.
        EXPECT_EQ(RunCounted(pool, 5), std::vector<int>(5, 1));
    }
}

}  // namespace
}  // namespace skarvo::cli
