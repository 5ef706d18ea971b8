#include "conversion/spare_threads.h"

#include <algorithm>

namespace skarvo {

void SpareThreads::Post(Offer& offer) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(&offer);
    }
    offered_.notify_one();
}

bool SpareThreads::Withdraw(Offer& offer) {
    const std::lock_guard lock(mutex_);
    if (offer.taken_) return false;
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &offer), waiting_.end());
    return true;
}

void SpareThreads::AwaitEnd(Offer& offer) {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return offer.ended_; });
}

void SpareThreads::Lend() {
    std::unique_lock lock(mutex_);
    for (;;) {
        offered_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        Offer& offer = *waiting_.front();
        waiting_.pop_front();
        offer.taken_ = true;
        lock.unlock();
        // The work reports its own failures to its conversion.
        offer.work_();
        lock.lock();
        offer.ended_ = true;
        // Under the lock: once the conversion sees the end, the offer may go.
        ended_.notify_all();
    }
}

void SpareThreads::Close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    offered_.notify_all();
}

}  // namespace skarvo
