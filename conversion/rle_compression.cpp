#include "conversion/rle_compression.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sprite_format/rle_block.h"

namespace skarvo {
namespace {

constexpr auto HeaderBytes = static_cast<int32_t>(RleHeadBytes);
// Bytes beyond a packet that a literal copy may overwrite in the scratch buffer.
constexpr int32_t ScratchSlack = 32;

template <int32_t ItemSize>
bool SameItem(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, ItemSize) == 0;
}

template <int32_t ItemSize>
int32_t CountRun(const uint8_t* block, int32_t length, int32_t pos) {
    const auto end = static_cast<int32_t>(std::min<int64_t>(length, int64_t{pos} + MaxItemsPerPacket * ItemSize));
    int32_t next = pos + ItemSize;
    while (next + ItemSize <= end && SameItem<ItemSize>(block + pos, block + next)) next += ItemSize;
    return (next - pos) / ItemSize;
}

// One bit per item, set where the item equals the next one, in groups of 64
// items: the encoder finds the runs that RunLength measures from these bits,
// without comparing items one by one. A run of n items is n - 1 set bits.
// While the block is still being built, only the groups whose items and the
// one after them are all ready are known.
template <int32_t ItemSize>
class EqualNeighbours {
public:
    EqualNeighbours(const uint8_t* block, int64_t items) : block_(block), items_(items) {}

    int64_t Items() const { return items_; }

    void SetReady(int64_t readyItems) {
        knownGroups_ = readyItems >= items_ ? (items_ + 63) / 64 : std::max<int64_t>(0, (readyItems - 1) / 64);
    }
    bool Known(int64_t group) const { return group < knownGroups_; }

    // Bit k stands for item 64 * group + k; items without a next item give 0.
    // Only for a known group.
    uint64_t Group(int64_t group) {
        if (group != cachedGroup_) {
            cachedBits_ = Compute(group);
            cachedGroup_ = group;
        }
        return cachedBits_;
    }

private:
    uint64_t Compute(int64_t group) const {
        const int64_t first = group * 64;
        if (first + 64 < items_) return CompareWhole(block_ + first * ItemSize);
        uint64_t bits = 0;
        for (int64_t k = 0; k < 64 && first + k + 1 < items_; ++k) {
            const uint8_t* item = block_ + (first + k) * ItemSize;
            if (SameItem<ItemSize>(item, item + ItemSize)) bits |= uint64_t{1} << k;
        }
        return bits;
    }

    // 64 items and the one after them, all inside the block.
    static uint64_t CompareWhole(const uint8_t* items) {
#if defined(__SSE2__)
        uint64_t bits = 0;
        for (int sixteen = 0; sixteen < 4; ++sixteen) {
            const uint8_t* p = items + 16 * ItemSize * sixteen;
            const auto equal = [p](int at) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + ItemSize));
                if constexpr (ItemSize == 1) return _mm_cmpeq_epi8(here, next);
                if constexpr (ItemSize == 2) return _mm_cmpeq_epi16(here, next);
                return _mm_cmpeq_epi32(here, next);
            };
            // Narrow the lanes' all-ones or zero results to one byte per item.
            __m128i perItem;
            if constexpr (ItemSize == 1) {
                perItem = equal(0);
            } else if constexpr (ItemSize == 2) {
                perItem = _mm_packs_epi16(equal(0), equal(16));
            } else {
                perItem = _mm_packs_epi16(_mm_packs_epi32(equal(0), equal(16)), _mm_packs_epi32(equal(32), equal(48)));
            }
            bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(perItem))} << (16 * sixteen);
        }
        return bits;
#else
        uint64_t bits = 0;
        for (int k = 0; k < 64; ++k) {
            if (SameItem<ItemSize>(items + k * ItemSize, items + (k + 1) * ItemSize)) bits |= uint64_t{1} << k;
        }
        return bits;
#endif
    }

    const uint8_t* block_;
    int64_t items_;
    int64_t knownGroups_ = 0;
    int64_t cachedGroup_ = -1;
    uint64_t cachedBits_ = 0;
};

constexpr int64_t NoRunLeft = -1;
constexpr int64_t NotKnownYet = -2;

// The first item from `item` on that starts a run of two or more; NoRunLeft
// when none does, NotKnownYet when that depends on items not yet ready.
template <int32_t ItemSize>
int64_t NextRunStart(EqualNeighbours<ItemSize>& equal, int64_t item) {
    int64_t group = item / 64;
    if (group * 64 >= equal.Items()) return NoRunLeft;
    if (!equal.Known(group)) return NotKnownYet;
    uint64_t bits = equal.Group(group) & (~uint64_t{0} << (item % 64));
    while (bits == 0) {
        ++group;
        if (group * 64 >= equal.Items()) return NoRunLeft;
        if (!equal.Known(group)) return NotKnownYet;
        bits = equal.Group(group);
    }
    return group * 64 + std::countr_zero(bits);
}

// The length of the run that starts at `start`, at most 128 items; 0 when
// that depends on items not yet ready.
template <int32_t ItemSize>
int32_t RunFrom(EqualNeighbours<ItemSize>& equal, int64_t start) {
    int64_t at = start;
    int64_t equalNext = 0;
    while (equalNext < MaxItemsPerPacket - 1) {
        if (!equal.Known(at / 64)) return 0;
        const auto shift = static_cast<int>(at % 64);
        const int ones = std::countr_one(equal.Group(at / 64) >> shift);
        equalNext += ones;
        at += ones;
        if (ones < 64 - shift) break;
    }
    return static_cast<int32_t>(std::min<int64_t>(equalNext, MaxItemsPerPacket - 1)) + 1;
}

enum class Appended { Done, NoRoomYet, DoesNotPay };

// Packets go to a scratch buffer that is only as long as a compressed block
// may be; the encoding gives up as soon as it would not pay. Scratch memory
// that is still in use elsewhere is not written: a packet that would reach
// beyond `writable` waits until more is.
template <int32_t ItemSize>
class PacketWriter {
public:
    PacketWriter(uint8_t* scratch, int32_t capacity, const uint8_t* blockEnd)
        : scratch_(scratch), capacity_(capacity), blockEnd_(blockEnd) {}

    void SetWritable(std::size_t writable) { writable_ = writable; }

    Appended Append(uint8_t control, const uint8_t* items, int32_t count) {
        const int32_t bytes = count * ItemSize;
        if (const Appended room = Room(bytes); room != Appended::Done) return room;
        scratch_[out_] = control;
        uint8_t* to = scratch_ + out_ + 1;
        // Literal packets are mostly short. Copying a fixed 32 bytes, or whole
        // words, into the slack beats a copy of exactly their length.
        if (bytes <= 32 && blockEnd_ - items >= 32) {
            std::memcpy(to, items, 32);
        } else if (blockEnd_ - items >= bytes + 7) {
            for (int32_t i = 0; i < bytes; i += 8) std::memcpy(to + i, items + i, 8);
        } else {
            std::memcpy(to, items, static_cast<std::size_t>(bytes));
        }
        out_ += 1 + bytes;
        return Appended::Done;
    }
    Appended AppendRepeat(uint8_t control, const uint8_t* item) {
        if (const Appended room = Room(ItemSize); room != Appended::Done) return room;
        scratch_[out_] = control;
        std::memcpy(scratch_ + out_ + 1, item, ItemSize);
        out_ += 1 + ItemSize;
        return Appended::Done;
    }
    int32_t Size() const { return out_; }
    const uint8_t* Packets() const { return scratch_; }

private:
    Appended Room(int32_t bytes) const {
        if (out_ + 1 + bytes > capacity_) return Appended::DoesNotPay;
        const auto end = static_cast<std::size_t>(out_) + 1 + static_cast<std::size_t>(bytes) + ScratchSlack;
        return end <= writable_ ? Appended::Done : Appended::NoRoomYet;
    }

    uint8_t* scratch_;
    int32_t capacity_;
    const uint8_t* blockEnd_;  // the buffer's end: literals may be read up to there
    std::size_t writable_ = 0;
    int32_t out_ = 0;
};

// Greedy, no look-ahead: every run of two or more items becomes a repeat
// packet; literals are flushed only before a repeat packet and at the end.
// The packets depend only on the block's bytes, so a block encoded as it is
// built, band by band, gives the same packets as one encoded whole.
template <int32_t ItemSize>
class BlockEncoder final : public RleEncoder::State {
public:
    BlockEncoder(std::span<uint8_t> buffer, int32_t length, std::span<uint8_t> lent)
        : buffer_(buffer),
          length_(length),
          // Only a packet stream shorter than length - 8 is worth keeping.
          capacity_(length - HeaderBytes - 1),
          equal_(buffer.data(), length / ItemSize),
          packets_(ScratchFor(lent), capacity_, buffer.data() + buffer.size()) {
        if (capacity_ <= 0) gaveUp_ = true;
    }

    void Advance(int32_t readyBytes, std::size_t writable) override {
        if (gaveUp_) return;
        equal_.SetReady(readyBytes / ItemSize);
        packets_.SetWritable(std::min(writable, ScratchSize()));
        Encode();
    }

    bool Finish(int32_t& length) override {
        if (gaveUp_) return false;
        equal_.SetReady(equal_.Items());
        packets_.SetWritable(ScratchSize());
        if (!Encode()) return false;
        // The rest are literals, a last partial item included, as items are read whole.
        const int32_t end = (length_ + ItemSize - 1) / ItemSize * ItemSize;
        if (FlushLiterals(end) != Appended::Done) return false;

        uint8_t* out = buffer_.data();
        WriteRleHead(buffer_, {ItemSize, static_cast<uint32_t>(length_)});
        std::memcpy(out + HeaderBytes, packets_.Packets(), static_cast<std::size_t>(packets_.Size()));
        length = HeaderBytes + packets_.Size();
        // An even length keeps the next block at an even offset; the pad may make
        // the block as long as before, never longer.
        if (length % 2 != 0) out[length++] = 0;
        return true;
    }

private:
    uint8_t* ScratchFor(std::span<uint8_t> lent) {
        if (capacity_ <= 0) return nullptr;
        if (lent.size() >= RleScratchBytes(length_)) return lent.data();
        own_ = std::make_unique_for_overwrite<uint8_t[]>(RleScratchBytes(length_));
        return own_.get();
    }
    std::size_t ScratchSize() const { return RleScratchBytes(length_); }

    // Encodes the runs that the ready items decide; false once it does not pay.
    bool Encode() {
        for (;;) {
            const int64_t start = NextRunStart(equal_, item_);
            if (start < 0) return true;
            const int32_t run = RunFrom(equal_, start);
            if (run == 0) return true;
            const auto pos = static_cast<int32_t>(start * ItemSize);
            Appended appended = FlushLiterals(pos);
            if (appended == Appended::Done) {
                appended = packets_.AppendRepeat(static_cast<uint8_t>(257 - run), buffer_.data() + pos);
            }
            if (appended == Appended::NoRoomYet) return true;
            if (appended == Appended::DoesNotPay) {
                gaveUp_ = true;
                return false;
            }
            item_ = start + run;
            lit_ = static_cast<int32_t>(item_ * ItemSize);
        }
    }

    Appended FlushLiterals(int32_t pos) {
        while (lit_ < pos) {
            const int32_t count = std::min((pos - lit_) / ItemSize, MaxItemsPerPacket);
            const Appended appended = packets_.Append(static_cast<uint8_t>(count - 1), buffer_.data() + lit_, count);
            if (appended != Appended::Done) return appended;
            lit_ += count * ItemSize;
        }
        return Appended::Done;
    }

    std::span<uint8_t> buffer_;
    int32_t length_;
    int32_t capacity_;
    std::unique_ptr<uint8_t[]> own_;
    EqualNeighbours<ItemSize> equal_;
    PacketWriter<ItemSize> packets_;
    int64_t item_ = 0;  // the first item not yet encoded as part of a run
    int32_t lit_ = 0;   // the first byte not yet in a packet; literals pending up to item_
    bool gaveUp_ = false;
};

}  // namespace

std::size_t RleScratchBytes(int32_t length) {
    return length > HeaderBytes ? static_cast<std::size_t>(length - HeaderBytes - 1 + ScratchSlack) : 0;
}

int32_t RunLength(std::span<const uint8_t> block, int32_t pos, int32_t itemSize) {
    const auto length = static_cast<int32_t>(block.size());
    switch (itemSize) {
        case 1: return CountRun<1>(block.data(), length, pos);
        case 2: return CountRun<2>(block.data(), length, pos);
        default: return CountRun<4>(block.data(), length, pos);
    }
}

RleEncoder::RleEncoder(std::span<uint8_t> buffer, int32_t length, int32_t itemSize, std::span<uint8_t> scratch) {
    switch (itemSize) {
        case 1: state_ = std::make_unique<BlockEncoder<1>>(buffer, length, scratch); break;
        case 2: state_ = std::make_unique<BlockEncoder<2>>(buffer, length, scratch); break;
        default: state_ = std::make_unique<BlockEncoder<4>>(buffer, length, scratch); break;
    }
}

void RleEncoder::Advance(int32_t readyBytes, std::size_t writable) { state_->Advance(readyBytes, writable); }

bool RleEncoder::Finish(int32_t& length) { return state_->Finish(length); }

bool CompressRLE(std::span<uint8_t> buffer, int32_t& length, int32_t itemSize, bool rleCompression,
                 std::span<uint8_t> scratch) {
    if (!rleCompression) return false;
    RleEncoder encoder(buffer, length, itemSize, scratch);
    return encoder.Finish(length);
}

}  // namespace skarvo
