#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "output/output_stream.h"

namespace skarvo {

// Writes full buffers to a sink on a thread of its own, in the order they
// are handed over, while the caller fills the next one: a large text costs
// the system calls that copy it into the file and the formatting at once,
// not one after the other. The buffers it hands out are its own and live as
// long as it does. Buffers not yet written when it goes are dropped.
class BufferWriter {
public:
    // spareBuffers of bufferBytes each, besides the caller's own.
    BufferWriter(ByteSink& sink, std::size_t bufferBytes, int spareBuffers);
    BufferWriter(const BufferWriter&) = delete;
    BufferWriter& operator=(const BufferWriter&) = delete;

    // Queues size bytes at filled for writing and returns an empty buffer of
    // bufferBytes, waiting while every buffer is queued. Rethrows the
    // failure of an earlier write.
    uint8_t* Exchange(uint8_t* filled, std::size_t size);
    // Waits until everything queued has been written; rethrows a failure.
    void Drain();

private:
    struct Filled {
        uint8_t* Data;
        std::size_t Size;
    };

    void Run(std::stop_token stop);
    // With mutex_ held.
    void ThrowIfFailed() const;

    ByteSink& sink_;
    std::vector<std::unique_ptr<uint8_t[]>> spares_;
    std::mutex mutex_;
    std::condition_variable_any changed_;  // a buffer queued, written or freed
    std::deque<Filled> queued_;            // guarded by mutex_; the front is being written
    std::vector<uint8_t*> empty_;          // guarded by mutex_
    std::exception_ptr failure_;           // guarded by mutex_
    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread thread_;
};

}  // namespace skarvo
