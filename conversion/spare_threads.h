#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace skarvo {

// The threads of a batch that find no file left to start. Each lends itself
// to a file still converting on one thread, as that file's second thread:
// the conversion offers the work it would give a second thread, and a spare
// thread takes it, the oldest offer first.
class SpareThreads {
public:
    SpareThreads() = default;
    SpareThreads(const SpareThreads&) = delete;
    SpareThreads& operator=(const SpareThreads&) = delete;

    // Work that at most one spare thread runs, at most once. It lives until
    // it has been withdrawn or has ended.
    class Offer {
    public:
        explicit Offer(std::function<void()> work) : work_(std::move(work)) {}

    private:
        friend class SpareThreads;
        std::function<void()> work_;
        // Guarded by the mutex of the SpareThreads it was posted to.
        bool taken_ = false;
        bool ended_ = false;
    };

    // The conversion's side.
    void Post(Offer& offer);
    // Takes back an offer that no thread has taken and returns true; false
    // when a thread has taken it.
    bool Withdraw(Offer& offer);
    // Waits until the work of a taken offer has ended.
    void AwaitEnd(Offer& offer);

    // The batch's side: runs offers as they come until Close, then returns
    // once the work it runs has ended.
    void Lend();
    // No offer will come any more.
    void Close();

private:
    std::mutex mutex_;
    std::condition_variable offered_;  // an offer waits, or closed
    std::condition_variable ended_;    // the work of a taken offer has ended
    std::deque<Offer*> waiting_;       // guarded by mutex_
    bool closed_ = false;              // guarded by mutex_
};

}  // namespace skarvo
