#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <thread>

#include "base/byte_buffer.h"

// Putting pages in place may run while another thread writes the same
// buffer: it must never change what the pages hold.
namespace skarvo::test {
namespace {

uint8_t Mark(std::size_t i) { return static_cast<uint8_t>(i * 7 + i / 4096 + 1); }

TEST(PutPagesInPlace, KeepsWhatThePagesHoldWhileAnotherThreadWrites) {
    // From calloc, and mapped on its own.
    for (const std::size_t size : {std::size_t{5000}, std::size_t{9} << 20}) {
        SCOPED_TRACE(size);
        ByteBuffer buffer(size);
        std::span<uint8_t> bytes(buffer);
        {
            std::jthread writer([&] {
                for (std::size_t i = 0; i < size; i += 3) bytes[i] = Mark(i);
            });
            // Pieces that start and end inside pages, then the whole.
            PutPagesInPlace(bytes.subspan(1, size / 3));
            PutPagesInPlace(bytes.subspan(size / 2 + 5));
            PutPagesInPlace(bytes);
        }
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(buffer[i], i % 3 == 0 ? Mark(i) : 0) << i;
        }
    }
}

}  // namespace
}  // namespace skarvo::test
