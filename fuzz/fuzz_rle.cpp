#include <cstdint>
#include <cstdlib>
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
    // Packets collected in lent memory, the least that may be lent, give the
    // same block, and nothing beyond the lent memory is written.
    constexpr uint8_t Untouched = 0xA5;
    const auto scratchBytes = static_cast<std::size_t>(skarvo::RleScratchBytes(static_cast<int64_t>(blockLength)));
    std::vector<uint8_t> lentBuffer = original;
    std::vector<uint8_t> lent(scratchBytes + 64, Untouched);
    auto lentLength = static_cast<int32_t>(blockLength);
    if (skarvo::CompressRLE(lentBuffer, lentLength, itemSize, true, std::span(lent).first(scratchBytes)) !=
            compressed ||
        lentLength != length || lentBuffer != buffer) {
        std::abort();
    }
    for (std::size_t i = scratchBytes; i < lent.size(); ++i) {
        if (lent[i] != Untouched) std::abort();
    }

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
