#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace skarvo::cli {

// Worker threads that run numbered tasks, the calling thread joining in.
// When the system refuses a thread (a process limit, as in containers), the
// pool carries on with the threads it already has, down to the calling
// thread alone.
class ThreadPool {
public:
    // Starts one thread running body; throws std::system_error when the
    // system refuses.
    using ThreadStarter = std::function<std::jthread(std::function<void(std::stop_token)>)>;

    static std::jthread StartThread(std::function<void(std::stop_token)> body);

    // Asks for threads - 1 workers besides the calling thread.
    explicit ThreadPool(unsigned threads, const ThreadStarter& start = StartThread);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    // Stops and joins the workers.
    ~ThreadPool();

    // The threads that run tasks, the calling thread included.
    unsigned Threads() const noexcept { return static_cast<unsigned>(workers_.size()) + 1; }

    // Runs task(0) .. task(count - 1), each exactly once, and returns when
    // all have ended. The first exception a task throws is rethrown then;
    // the other tasks still run.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task);

private:
    void Work(std::stop_token stop);
    // Runs tasks of the current batch while any are left; lock is held
    // between tasks, not while one runs.
    void RunTasks(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable_any wake_;      // a batch has tasks to take, or the pool stops
    std::condition_variable_any finished_;  // the last task of a batch has ended
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    std::exception_ptr firstFailure_;
    // Last, so that the workers are joined before the state they use goes.
    std::vector<std::jthread> workers_;
};

}  // namespace skarvo::cli
