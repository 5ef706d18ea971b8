#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace skarvo {

// Replaces the block at the start of buffer by its run-length compressed form
// ("RLE" and the item size digit, the uncompressed length, the packets, a pad
// byte to an even length) when compression is on and the form is shorter.
// Returns true and updates length when it did; otherwise changes nothing.
// The packets are collected in scratch when it holds RleScratchBytes(length)
// (memory the caller no longer needs), otherwise in memory of its own.
bool CompressRLE(std::span<uint8_t> buffer, int32_t& length, int32_t itemSize, bool rleCompression,
                 std::span<uint8_t> scratch = {});

// CompressRLE on a block that is being written front to back, started while
// it is: Advance encodes as far as the bytes written so far decide, Finish
// the rest once the whole block is written. The result is CompressRLE's.
class RleStream {
public:
    // The block is buffer's first length bytes once written; the packets are
    // collected in scratch as in CompressRLE.
    RleStream(std::span<uint8_t> buffer, int32_t length, int32_t itemSize, std::span<uint8_t> scratch = {});
    RleStream(RleStream&&) noexcept;
    RleStream& operator=(RleStream&&) noexcept;
    ~RleStream();

    // The block's first finalBytes are written for good, and the first
    // freeScratch bytes of scratch are free to write.
    void Advance(int64_t finalBytes, int64_t freeScratch);
    // The whole block is written and the whole scratch free: as CompressRLE.
    bool Finish(int32_t& length);

    struct Encoder;

private:
    std::unique_ptr<Encoder> encoder_;
};

// The scratch memory that compressing a block of length bytes works in.
int64_t RleScratchBytes(int64_t length);

}  // namespace skarvo
