#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/available_memory.h"
#include "base/limits.h"

namespace skarvo {

// The memory the conversions of one batch may hold at once: what the system
// had available when the batch began. A conversion reserves what it will
// hold before it allocates; one that does not fit beside the others waits
// until they have finished, and is refused only when it does not fit alone.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t bytes = AvailableMemory()) : total_(bytes) {}
    // The memory the limits give: what they name, or what the system has
    // available now.
    explicit MemoryBudget(const Limits& limits) : total_(limits.Memory()) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Held bytes, given back when it goes.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();

    private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        void Release() noexcept;

        MemoryBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
    };

    uint64_t Total() const { return total_; }
    // Waits while the bytes do not fit beside the other reservations. Returns
    // false, reserving nothing, when they would not fit alone.
    bool Reserve(uint64_t bytes, Reservation& reservation);

private:
    void Give(uint64_t bytes) noexcept;

    const uint64_t total_;
    std::mutex mutex_;
    std::condition_variable released_;
    uint64_t reserved_ = 0;  // guarded by mutex_
    int reservations_ = 0;   // guarded by mutex_
};

}  // namespace skarvo
