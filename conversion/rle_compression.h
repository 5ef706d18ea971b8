#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace skarvo {

// How many consecutive items, from the one at byte position pos, equal it:
// 1 to 128, counting nothing at or beyond the block's end.
int32_t RunLength(std::span<const uint8_t> block, int32_t pos, int32_t itemSize);

// Replaces the block at the start of buffer by its run-length compressed form
// ("RLE" and the item size digit, the uncompressed length, the packets, a pad
// byte to an even length) when compression is on and the form is shorter.
// Returns true and updates length when it did; otherwise changes nothing.
// The packets are collected in scratch when it holds RleScratchBytes(length)
// (memory the caller no longer needs), otherwise in memory of its own.
bool CompressRLE(std::span<uint8_t> buffer, int32_t& length, int32_t itemSize, bool rleCompression,
                 std::span<uint8_t> scratch = {});

// CompressRLE for a block that is still being built, so that compression
// can keep pace with building: the packets depend only on the block's bytes,
// and come out the same however the block is handed over.
class RleEncoder {
public:
    // A block of length bytes at the start of buffer; scratch as for CompressRLE.
    RleEncoder(std::span<uint8_t> buffer, int32_t length, int32_t itemSize, std::span<uint8_t> scratch);

    // Encodes what the block's first readyBytes bytes decide, writing no
    // further into scratch than its first `writable` bytes: the rest may
    // still be in use.
    void Advance(int32_t readyBytes, std::size_t writable);
    // The block is complete and all scratch free: encodes the rest and
    // replaces the block as CompressRLE does, with the same result.
    bool Finish(int32_t& length);

    struct State {
        virtual ~State() = default;
        virtual void Advance(int32_t readyBytes, std::size_t writable) = 0;
        virtual bool Finish(int32_t& length) = 0;
    };

private:
    std::unique_ptr<State> state_;
};

// The scratch memory that compressing a block of length bytes works in.
std::size_t RleScratchBytes(int32_t length);

}  // namespace skarvo
