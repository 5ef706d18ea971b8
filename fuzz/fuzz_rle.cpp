#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "base/error.h"
#include "conversion/rle_compression.h"
#include "sprite_format/rle_block.h"

namespace {

// The first byte picks the item size; the rest, cut to whole items, is the block.
void RoundTrip(const uint8_t* data, std::size_t size) {
    static constexpr int32_t itemSizes[] = {1, 2, 4};
    const int32_t itemSize = itemSizes[data[0] % 3];
    const std::size_t blockLength = (size - 1) / itemSize * itemSize;
    const std::vector<uint8_t> original(data + 1, data + 1 + blockLength);

    std::vector<uint8_t> buffer = original;
    auto length = static_cast<int32_t>(blockLength);
    const bool compressed = skarvo::CompressRLE(buffer, length, itemSize, true);
    // Packets collected in lent memory (the least it may be) give the same block.
    std::vector<uint8_t> lentBuffer = original;
    std::vector<uint8_t> lent(blockLength, 0xA5);
    auto lentLength = static_cast<int32_t>(blockLength);
    if (skarvo::CompressRLE(lentBuffer, lentLength, itemSize, true, lent) != compressed || lentLength != length ||
        lentBuffer != buffer) {
        std::abort();
    }
    // Handed over band by band, with scratch freed a little at a time, as
    // while a sprite is built: the same block, and no write into scratch
    // before it is free.
    constexpr uint8_t Untouched = 0xA5;
    std::vector<uint8_t> streamed(blockLength, 0x5A);
    std::vector<uint8_t> scratch(skarvo::RleScratchBytes(static_cast<int32_t>(blockLength)), Untouched);
    skarvo::RleEncoder encoder(streamed, static_cast<int32_t>(blockLength), itemSize, scratch);
    uint32_t steps = data[0] * 2654435761u + static_cast<uint32_t>(size);
    std::size_t ready = 0;
    std::size_t writable = 0;
    while (ready < blockLength) {
        steps = steps * 1664525u + 1013904223u;
        const std::size_t next = std::min(blockLength, ready + 1 + (steps >> 8) % 300);
        std::memcpy(streamed.data() + ready, original.data() + ready, next - ready);
        ready = next;
        writable = std::min(scratch.size(), writable + (steps >> 20) % 400);
        encoder.Advance(static_cast<int32_t>(ready), writable);
        for (std::size_t i = writable; i < scratch.size(); ++i) {
            if (scratch[i] != Untouched) std::abort();
        }
    }
    auto streamedLength = static_cast<int32_t>(blockLength);
    if (encoder.Finish(streamedLength) != compressed || streamedLength != length || streamed != buffer) std::abort();

    if (!compressed) {
        // Not worth compressing: the block must be untouched.
        if (length != static_cast<int32_t>(blockLength) || buffer != original) std::abort();
        return;
    }
    if (length <= 8 || length > static_cast<int32_t>(blockLength) || length % 2 != 0) std::abort();
    const std::vector<uint8_t> expanded =
        skarvo::ExpandRLE(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(length)));
    if (expanded != original) std::abort();
}

// Whatever a damaged sprite file holds, expansion refuses it or succeeds.
void ExpandRaw(const uint8_t* data, std::size_t size) {
    try {
        (void)skarvo::ExpandRLE(std::span<const uint8_t>(data, size));
    } catch (const skarvo::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    RoundTrip(data, size);
    ExpandRaw(data + 1, size - 1);
    return 0;
}
