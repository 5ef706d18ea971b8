/*
 * Hands filled buffers to a writer thread and gets emptied ones back. One mutex and one condition
 * variable serve both sides: Exchange queues a buffer and waits for an empty one, Run writes the
 * front and returns it, and Drain waits for the queue to run out. A failed write is stored for
 * good and rethrown by every later Exchange or Drain.
 */
#include "output/buffer_writer.h"

namespace skarvo {

BufferWriter::BufferWriter(ByteSink& sink, std::size_t bufferBytes, int spareBuffers) : sink_(sink) {
    for (int i = 0; i < spareBuffers; ++i) {
        spares_.push_back(std::make_unique_for_overwrite<uint8_t[]>(bufferBytes));
        empty_.push_back(spares_.back().get());
    }
    thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void BufferWriter::ThrowIfFailed() const {
    if (failure_) std::rethrow_exception(failure_);
}

uint8_t* BufferWriter::Exchange(uint8_t* filled, std::size_t size) {
    std::unique_lock lock(mutex_);
    ThrowIfFailed();
    queued_.push_back({filled, size});
    changed_.notify_all();
    // With one spare, the first call returns at once and the second waits until the first buffer
    // is written.
    changed_.wait(lock, [&] { return !empty_.empty() || failure_; });
    ThrowIfFailed();
    uint8_t* const empty = empty_.back();
    empty_.pop_back();
    return empty;
}

void BufferWriter::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_.empty() || failure_; });
    ThrowIfFailed();
}

void BufferWriter::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [&] { return !queued_.empty(); });
        // Asked to stop, it leaves the rest: the caller failed, and the file goes.
        if (stop.stop_requested()) return;
        const Filled next = queued_.front();
        // Unlocked for the slow write, so the caller can queue meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        try {
            sink_.WriteAll(next.Data, next.Size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        // Popped only after the write, so an empty queue tells Drain that the last buffer is
        // written, not merely taken.
        queued_.pop_front();
        empty_.push_back(next.Data);
        if (failure) {
            // Nothing after a failed write may reach the file; the caller
            // learns of it at its next hand-over.
            failure_ = failure;
            for (const Filled& dropped : queued_) empty_.push_back(dropped.Data);
            queued_.clear();
        }
        changed_.notify_all();
    }
}

}  // namespace skarvo
