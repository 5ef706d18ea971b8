#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/rle_compression.h"
#include "conversion/rle_expansion.h"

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
    } catch (const skarvo::ConversionError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    RoundTrip(data, size);
    ExpandRaw(data + 1, size - 1);
    return 0;
}
