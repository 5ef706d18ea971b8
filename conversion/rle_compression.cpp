#include "conversion/rle_compression.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace skarvo {
namespace {

constexpr int32_t MaxItemsPerPacket = 128;
constexpr int32_t HeaderBytes = 8;

template <int32_t ItemSize>
bool SameItem(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, ItemSize) == 0;
}

template <int32_t ItemSize>
int32_t CountRun(const uint8_t* block, int32_t length, int32_t pos) {
    const int32_t end = std::min(length, pos + MaxItemsPerPacket * ItemSize);
    int32_t next = pos + ItemSize;
    while (next + ItemSize <= end && SameItem<ItemSize>(block + pos, block + next)) next += ItemSize;
    return (next - pos) / ItemSize;
}

// Packets go to a scratch buffer that is only as long as a compressed block
// may be; the encoding gives up as soon as it would not pay.
template <int32_t ItemSize>
class PacketWriter {
public:
    PacketWriter(uint8_t* scratch, int32_t capacity) : scratch_(scratch), capacity_(capacity) {}

    bool Append(uint8_t control, const uint8_t* items, int32_t count) {
        const int32_t bytes = count * ItemSize;
        if (out_ + 1 + bytes > capacity_) return false;
        scratch_[out_] = control;
        std::memcpy(scratch_ + out_ + 1, items, static_cast<std::size_t>(bytes));
        out_ += 1 + bytes;
        return true;
    }
    int32_t Size() const { return out_; }

private:
    uint8_t* scratch_;
    int32_t capacity_;
    int32_t out_ = 0;
};

template <int32_t ItemSize>
bool FlushLiterals(PacketWriter<ItemSize>& packets, const uint8_t* block, int32_t& lit, int32_t pos) {
    while (lit < pos) {
        const int32_t count = std::min((pos - lit) / ItemSize, MaxItemsPerPacket);
        if (!packets.Append(static_cast<uint8_t>(count - 1), block + lit, count)) return false;
        lit += count * ItemSize;
    }
    return true;
}

// Greedy, no look-ahead: every run of two or more items becomes a repeat
// packet; literals are flushed only before a repeat packet and at the end.
template <int32_t ItemSize>
bool Encode(std::span<uint8_t> buffer, int32_t& length) {
    const int32_t blockLength = length;
    // Only a packet stream shorter than blockLength - 8 is worth keeping.
    const int32_t capacity = blockLength - HeaderBytes - 1;
    if (capacity <= 0) return false;
    auto scratch = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(capacity));
    PacketWriter<ItemSize> packets(scratch.get(), capacity);
    const uint8_t* block = buffer.data();

    int32_t pos = 0;
    int32_t lit = 0;
    while (pos < blockLength) {
        const int32_t run = CountRun<ItemSize>(block, blockLength, pos);
        if (run == 1) {
            pos += ItemSize;
            continue;
        }
        if (!FlushLiterals(packets, block, lit, pos)) return false;
        if (!packets.Append(static_cast<uint8_t>(257 - run), block + pos, 1)) return false;
        pos += run * ItemSize;
        lit = pos;
    }
    if (!FlushLiterals(packets, block, lit, pos)) return false;

    uint8_t* out = buffer.data();
    out[0] = 'R';
    out[1] = 'L';
    out[2] = 'E';
    out[3] = static_cast<uint8_t>('0' + ItemSize);
    const auto uncompressed = static_cast<uint32_t>(blockLength);
    out[4] = static_cast<uint8_t>(uncompressed >> 24);
    out[5] = static_cast<uint8_t>(uncompressed >> 16);
    out[6] = static_cast<uint8_t>(uncompressed >> 8);
    out[7] = static_cast<uint8_t>(uncompressed);
    std::memcpy(out + HeaderBytes, scratch.get(), static_cast<std::size_t>(packets.Size()));
    length = HeaderBytes + packets.Size();
    // An even length keeps the next block at an even offset; the pad may make
    // the block as long as before, never longer.
    if (length % 2 != 0) out[length++] = 0;
    return true;
}

}  // namespace

int32_t RunLength(std::span<const uint8_t> block, int32_t pos, int32_t itemSize) {
    const auto length = static_cast<int32_t>(block.size());
    switch (itemSize) {
        case 1: return CountRun<1>(block.data(), length, pos);
        case 2: return CountRun<2>(block.data(), length, pos);
        default: return CountRun<4>(block.data(), length, pos);
    }
}

bool CompressRLE(std::span<uint8_t> buffer, int32_t& length, int32_t itemSize, bool rleCompression) {
    if (!rleCompression) return false;
    switch (itemSize) {
        case 1: return Encode<1>(buffer, length);
        case 2: return Encode<2>(buffer, length);
        default: return Encode<4>(buffer, length);
    }
}

}  // namespace skarvo
