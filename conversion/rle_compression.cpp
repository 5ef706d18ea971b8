#include "conversion/rle_compression.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <variant>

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

// One bit per item, set where the item equals the next one, in groups of 64
// items: the encoder finds the runs from these bits, without comparing items
// one by one. A run of n items is n - 1 set bits.
template <int32_t ItemSize>
class EqualNeighbours {
public:
    EqualNeighbours(const uint8_t* block, int64_t items) : block_(block), items_(items) {}

    int64_t Items() const { return items_; }

    // Bit k stands for item 64 * group + k; items without a next item give 0.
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
    int64_t cachedGroup_ = -1;
    uint64_t cachedBits_ = 0;
};

constexpr int64_t NoRunLeft = -1;

// The first item from `item` on, in the groups before groupEnd, that starts
// a run of two or more; NoRunLeft when none does.
template <int32_t ItemSize>
int64_t NextRunStart(EqualNeighbours<ItemSize>& equal, int64_t item, int64_t groupEnd) {
    int64_t group = item / 64;
    if (group >= groupEnd) return NoRunLeft;
    uint64_t bits = equal.Group(group) & (~uint64_t{0} << (item % 64));
    while (bits == 0) {
        ++group;
        if (group >= groupEnd) return NoRunLeft;
        bits = equal.Group(group);
    }
    return group * 64 + std::countr_zero(bits);
}

constexpr int32_t RunUndecided = 0;

// The length of the run that starts at `start`, at most 128 items;
// RunUndecided when it may go on past the groups before groupEnd.
template <int32_t ItemSize>
int32_t RunFrom(EqualNeighbours<ItemSize>& equal, int64_t start, int64_t groupEnd) {
    int64_t at = start;
    int64_t equalNext = 0;
    while (equalNext < MaxItemsPerPacket - 1) {
        if (at / 64 >= groupEnd) return RunUndecided;
        const auto shift = static_cast<int>(at % 64);
        const int ones = std::countr_one(equal.Group(at / 64) >> shift);
        equalNext += ones;
        at += ones;
        if (ones < 64 - shift) break;
    }
    return static_cast<int32_t>(std::min<int64_t>(equalNext, MaxItemsPerPacket - 1)) + 1;
}

// What appending a packet came to.
enum class Appended {
    Done,
    NoRoomYet,  // the scratch memory it would take is not free yet
    DoesNotPay
};

// Packets go to a scratch buffer that is only as long as a compressed block
// may be; appending fails as soon as the packets would not pay.
template <int32_t ItemSize>
class PacketWriter {
public:
    PacketWriter(uint8_t* scratch, int32_t capacity, const uint8_t* blockEnd)
        : scratch_(scratch), capacity_(capacity), room_(int64_t{capacity} + ScratchSlack), blockEnd_(blockEnd) {}

    // The scratch bytes that may be written now; at most the whole scratch.
    void SetRoom(int64_t bytes) { room_ = std::min(bytes, int64_t{capacity_} + ScratchSlack); }

    Appended Append(uint8_t control, const uint8_t* items, int32_t count) {
        const int32_t bytes = count * ItemSize;
        if (const Appended fits = Fits(bytes); fits != Appended::Done) return fits;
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
        if (const Appended fits = Fits(ItemSize); fits != Appended::Done) return fits;
        scratch_[out_] = control;
        std::memcpy(scratch_ + out_ + 1, item, ItemSize);
        out_ += 1 + ItemSize;
        return Appended::Done;
    }
    int32_t Size() const { return out_; }
    const uint8_t* Packets() const { return scratch_; }

private:
    // In 64 bits: a block may be within a packet of the 32-bit limit. A
    // packet writes at most ScratchSlack bytes beyond its end.
    Appended Fits(int32_t bytes) const {
        const int64_t end = int64_t{out_} + 1 + bytes;
        if (end > capacity_) return Appended::DoesNotPay;
        return end + ScratchSlack <= room_ ? Appended::Done : Appended::NoRoomYet;
    }

    uint8_t* scratch_;
    int32_t capacity_;
    int64_t room_;
    const uint8_t* blockEnd_;  // the buffer's end: literals may be read up to there
    int32_t out_ = 0;
};

// Greedy, no look-ahead: every run of two or more items becomes a repeat
// packet; literals are flushed only before a repeat packet and at the end.
// The packets up to any item depend only on the items before the run that
// follows it, so a block being written front to back can be encoded as far
// as it is final, and the packets come out the same.
template <int32_t ItemSize>
class BlockEncoder {
public:
    BlockEncoder(std::span<uint8_t> buffer, int32_t length, std::span<uint8_t> lent)
        : buffer_(buffer),
          length_(length),
          // Only a packet stream shorter than length - 8 is worth keeping.
          capacity_(length - HeaderBytes - 1),
          equal_(buffer.data(), length / ItemSize),
          packets_(ScratchFor(lent), capacity_, buffer.data() + buffer.size()) {}

    void Advance(int64_t finalBytes, int64_t freeScratch) {
        if (capacity_ <= 0 || doesNotPay_ || finalBytes >= length_) return;
        // Group g is known once item 64 g + 64, the last one it compares, is final.
        const int64_t finalItems = finalBytes / ItemSize;
        const int64_t knownGroups = finalItems > 64 ? (finalItems - 1) / 64 : 0;
        packets_.SetRoom(freeScratch);
        doesNotPay_ = EncodeRuns(knownGroups) == Appended::DoesNotPay;
    }

    bool Compress(int32_t& length) {
        if (capacity_ <= 0 || doesNotPay_) return false;
        packets_.SetRoom(int64_t{capacity_} + ScratchSlack);
        if (EncodeRuns((equal_.Items() + 63) / 64) != Appended::Done) return false;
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
        const auto needed = static_cast<std::size_t>(RleScratchBytes(length_));
        if (lent.size() >= needed) return lent.data();
        own_ = std::make_unique_for_overwrite<uint8_t[]>(needed);
        return own_.get();
    }

    // Every run that the groups before groupEnd decide as a repeat packet,
    // with the literals before it, as far as the scratch has room.
    Appended EncodeRuns(int64_t groupEnd) {
        for (;;) {
            const int64_t start = NextRunStart(equal_, item_, groupEnd);
            if (start == NoRunLeft) {
                item_ = std::max(item_, groupEnd * 64);
                return Appended::Done;
            }
            item_ = start;
            const int32_t run = RunFrom(equal_, start, groupEnd);
            if (run == RunUndecided) return Appended::Done;
            const auto pos = static_cast<int32_t>(start * ItemSize);
            if (const Appended literals = FlushLiterals(pos); literals != Appended::Done) return literals;
            const Appended repeat = packets_.AppendRepeat(static_cast<uint8_t>(257 - run), buffer_.data() + pos);
            if (repeat != Appended::Done) return repeat;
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
    int64_t item_ = 0;  // where the search for the next run goes on
    int32_t lit_ = 0;   // the first byte not yet in a packet
    bool doesNotPay_ = false;
};

}  // namespace

// One encoder for each item size.
struct RleStream::Encoder {
    std::variant<BlockEncoder<1>, BlockEncoder<2>, BlockEncoder<4>> Of;
};

namespace {

std::unique_ptr<RleStream::Encoder> MakeEncoder(std::span<uint8_t> buffer, int32_t length, int32_t itemSize,
                                                std::span<uint8_t> scratch) {
    switch (itemSize) {
        case 1:
            return std::make_unique<RleStream::Encoder>(RleStream::Encoder{BlockEncoder<1>(buffer, length, scratch)});
        case 2:
            return std::make_unique<RleStream::Encoder>(RleStream::Encoder{BlockEncoder<2>(buffer, length, scratch)});
        default:
            return std::make_unique<RleStream::Encoder>(RleStream::Encoder{BlockEncoder<4>(buffer, length, scratch)});
    }
}

}  // namespace

int64_t RleScratchBytes(int64_t length) { return length > HeaderBytes ? length - HeaderBytes - 1 + ScratchSlack : 0; }

RleStream::RleStream(std::span<uint8_t> buffer, int32_t length, int32_t itemSize, std::span<uint8_t> scratch)
    : encoder_(MakeEncoder(buffer, length, itemSize, scratch)) {}

RleStream::RleStream(RleStream&&) noexcept = default;
RleStream& RleStream::operator=(RleStream&&) noexcept = default;
RleStream::~RleStream() = default;

void RleStream::Advance(int64_t finalBytes, int64_t freeScratch) {
    std::visit([&](auto& encoder) { encoder.Advance(finalBytes, freeScratch); }, encoder_->Of);
}

bool RleStream::Finish(int32_t& length) {
    return std::visit([&](auto& encoder) { return encoder.Compress(length); }, encoder_->Of);
}

bool CompressRLE(std::span<uint8_t> buffer, int32_t& length, int32_t itemSize, bool rleCompression,
                 std::span<uint8_t> scratch) {
    if (!rleCompression) return false;
    return RleStream(buffer, length, itemSize, scratch).Finish(length);
}

}  // namespace skarvo
