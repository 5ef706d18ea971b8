/*
 * Shares out the indices of one batch at a time through a counter that the mutex guards. Run
 * publishes the batch, takes tasks itself in RunTasks beside the workers, then waits for those
 * still running before it clears the batch. Workers sleep in Work between batches until the
 * destructor asks them to stop. Calls of Run must not overlap, as there is room for one batch's
 * state.
 */
#include "cli/thread_pool.h"

#include <new>
#include <system_error>
#include <utility>

namespace skarvo::cli {

std::jthread ThreadPool::StartThread(std::function<void(std::stop_token)> body) {
    return std::jthread(std::move(body));
}

ThreadPool::ThreadPool(unsigned threads, const ThreadStarter& start) {
    try {
        for (unsigned i = 1; i < threads; ++i) {
            workers_.push_back(start([this](std::stop_token stop) { Work(std::move(stop)); }));
        }
    } catch (const std::system_error&) {
        // The system refuses more threads: those started already do the work.
    } catch (const std::bad_alloc&) {
        // Likewise when there is no memory for another one.
    }
}

ThreadPool::~ThreadPool() {
    // Stop them all before joining the first, so that they wind down together.
    for (std::jthread& worker : workers_) worker.request_stop();
    workers_.clear();
}

void ThreadPool::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::unique_lock lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    wake_.notify_all();
    RunTasks(lock);
    finished_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
    count_ = 0;
    next_ = 0;
    if (std::exception_ptr failure = std::exchange(firstFailure_, nullptr)) std::rethrow_exception(failure);
}

void ThreadPool::Work(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return task_ != nullptr && next_ < count_; })) RunTasks(lock);
}

void ThreadPool::RunTasks(std::unique_lock<std::mutex>& lock) {
    while (task_ != nullptr && next_ < count_) {
        const std::size_t index = next_++;
        // Stays valid without the lock: Run waits for running_ to reach 0 before its task may go.
        const std::function<void(std::size_t)>& task = *task_;
        ++running_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task(index);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !firstFailure_) firstFailure_ = failure;
        // With 3 tasks on 2 threads, whoever ends while the last task still runs leaves running_
        // at 1 and wakes nobody.
        if (--running_ == 0 && next_ == count_) finished_.notify_all();
    }
}

}  // namespace skarvo::cli
