#pragma once

#include <cstddef>
#include <cstdint>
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

// The scratch memory that compressing a block of length bytes works in.
int64_t RleScratchBytes(int64_t length);

}  // namespace skarvo
