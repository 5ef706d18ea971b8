/*
 * Counts reserved bytes against a fixed total and blocks callers that must wait. Reserve adds to
 * the count and hands over an object that owns the bytes. Its release goes through Give, which
 * subtracts them and wakes the waiters.
 */
#include "conversion/memory_budget.h"

#include <utility>

namespace skarvo {

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // What this one holds goes back first, or its bytes would stay counted for ever.
        Release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation() { Release(); }

void MemoryBudget::Reservation::Release() noexcept {
    if (budget_ != nullptr) budget_->Give(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

bool MemoryBudget::Reserve(uint64_t bytes, Reservation& reservation) {
    std::unique_lock lock(mutex_);
    // Another reservation may be given back meanwhile, but once none is
    // left, waiting would be for ever.
    while (reserved_ + bytes > total_ || bytes > total_) {
        if (reservations_ == 0 || bytes > total_) return false;
        released_.wait(lock);
    }
    reserved_ += bytes;
    ++reservations_;
    // The assignment below may release an earlier reservation, and Give locks this same mutex.
    lock.unlock();
    reservation = Reservation(this, bytes);
    return true;
}

void MemoryBudget::Give(uint64_t bytes) noexcept {
    {
        const std::lock_guard lock(mutex_);
        reserved_ -= bytes;
        --reservations_;
    }
    // Waiters want different amounts, so all of them check again.
    released_.notify_all();
}

}  // namespace skarvo
