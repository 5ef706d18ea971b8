#pragma once

#include <cstddef>
#include <cstdint>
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

// The scratch memory that compressing a block of length bytes works in.
std::size_t RleScratchBytes(int32_t length);

}  // namespace skarvo
