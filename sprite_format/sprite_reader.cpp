/*
 * Turns the bytes of a sprite file into a SpriteFile, or throws an Error naming the file at the
 * first contradiction found. The header is read first, then the blocks are located, then the
 * memory needed is weighed, then block sizes and RLE heads are compared with the header, and only
 * then are contents copied or expanded. SpriteParser keeps the half-filled SpriteFile through
 * these steps, each relying on what the earlier ones stored there. ParseSprite works on bytes
 * already in memory, and ReadSprite fetches them from a path.
 */
#include "sprite_format/sprite_reader.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/error.h"
#include "base/file_bytes.h"
#include "base/text_format.h"
#include "sprite_format/rle_block.h"
#include "sprite_format/sprite_header.h"

namespace skarvo {
namespace {

// The reader's view of one block: what the header says it must hold.
struct BlockShape {
    const char* Name;         // "pattern" or "mask"
    std::string Description;  // "a 3 x 1 Mode 32 pattern"
    int32_t ItemSize;         // of its RLE packets
    std::size_t RowBytes;     // without pad
    // Zero for an alpha mask, whose rows are stored without padding.
    std::size_t RowPad;
};

// Good for one Parse, which moves the result out. The bytes, name and limits are held by view or
// reference and must outlive the parser; ParseSprite uses it within a single expression, so they
// do.
class SpriteParser {
public:
    SpriteParser(std::span<const uint8_t> bytes, const std::string& name, const Limits& limits, SpriteReading reading)
        : bytes_(bytes), name_(name), limits_(limits), reading_(reading) {}

    SpriteFile Parse() {
        ReadHeader();
        LocateBlocks();
        // What the size costs is decided before anything else is looked at.
        if (reading_ == SpriteReading::Whole) CheckMemory();
        const bool hasMask = sprite_.MaskKind != MaskType::Solid;
        // Both blocks are checked before either is expanded, so a wrong mask head is reported
        // without the cost of expanding the pattern. The pattern counts as the last block only
        // when no mask follows it.
        const std::optional<RleHead> patternHead =
            CheckBlock(sprite_.PatternBlock, PatternShape(), (sprite_.Flags & PatternCompressedFlag) != 0, !hasMask);
        std::optional<RleHead> maskHead;
        if (hasMask) {
            maskHead = CheckBlock(sprite_.MaskBlock, MaskShape(), (sprite_.Flags & MaskCompressedFlag) != 0, true);
        }
        sprite_.Pattern = ReadBlock(sprite_.PatternBlock, PatternShape(), patternHead, !hasMask);
        if (hasMask) sprite_.Mask = ReadBlock(sprite_.MaskBlock, MaskShape(), maskHead, true);
        return std::move(sprite_);
    }

private:
    [[noreturn]] void Fail(const std::string& fault) const { throw Error(name_, fault); }

    void ReadHeader() {
        if (bytes_.empty()) Fail("the file is empty");
        if (bytes_.size() < SpriteHeaderBytes) {
            Fail("a file of " + CountOf(bytes_.size(), "byte") + " is shorter than the 24-byte sprite header");
        }
        const SpriteHeader header = DecodeSpriteHeader(bytes_.first<SpriteHeaderBytes>());
        sprite_.FormWord = static_cast<uint16_t>(header.FormWord);
        const std::optional<ColourMode> colour = ColourModeFromFormWord(header.FormWord);
        if (!colour) {
            Fail("unknown form word " + HexWord(sprite_.FormWord) +
                 " (a sprite begins with 0x0210, 0x0220 or 0x0240 for Mode 16, 32 or 64)");
        }
        sprite_.Colour = *colour;
        const ColourModeInfo mode = DescribeColourMode(sprite_.Colour);
        sprite_.Mode = mode.Mode;
        sprite_.BytesPerPixel = mode.BytesPerPixel;

        sprite_.Flags = static_cast<uint16_t>(header.Flags);
        if ((sprite_.Flags & ~(AlphaMaskFlag | PatternCompressedFlag | MaskCompressedFlag)) != 0) {
            Fail("flags " + HexWord(sprite_.Flags) + " have bits set other than 0x20, 0x40 and 0x80");
        }
        // Stored before the pixel limit is tested, because SizeText reads them for the message. A
        // width or height of 0 passes.
        sprite_.Width = static_cast<int32_t>(header.Width);
        sprite_.Height = static_cast<int32_t>(header.Height);
        if (const uint64_t pixels = uint64_t{header.Width} * header.Height; pixels > limits_.MaxSpritePixels) {
            Fail("a " + SizeText() + " sprite has " + std::to_string(pixels) + " pixels, more than the limit of " +
                 std::to_string(limits_.MaxSpritePixels));
        }
        // The origins are signed: a stored 0xFFFE becomes -2.
        sprite_.XOrigin = static_cast<int16_t>(header.XOrigin);
        sprite_.YOrigin = static_cast<int16_t>(header.YOrigin);
        sprite_.PatternPointer = header.PatternPointer;
        sprite_.MaskPointer = header.MaskPointer;
        sprite_.ThirdPointer = header.ThirdPointer;
    }

    // A pointer counts from its own field, so at + value is the block's offset in the file. An
    // offset equal to the file's size passes; the block is then empty, and CheckBlock decides
    // whether it may be.
    void CheckPointsIntoFile(const char* pointer, std::size_t at, uint32_t value) const {
        if (at + value > bytes_.size()) {
            Fail(std::string(pointer) + " pointer " + std::to_string(value) + " points past the end of a " +
                 std::to_string(bytes_.size()) + "-byte file");
        }
    }

    // Turns the pointers into the byte ranges of the blocks and settles the kind of mask. The
    // ranges are provisional: each runs to the next block or the end of the file, and CheckBlock
    // or ReadBlock later cuts the last one back to its content.
    void LocateBlocks() {
        CheckPointsIntoFile("pattern", PatternPointerAt, sprite_.PatternPointer);
        if (PatternPointerAt + sprite_.PatternPointer != SpriteHeaderBytes) {
            Fail("pattern pointer " + std::to_string(sprite_.PatternPointer) +
                 " does not point just past the 24-byte header (12 expected)");
        }
        if (sprite_.ThirdPointer != 0) {
            Fail("third pointer " + std::to_string(sprite_.ThirdPointer) +
                 " is not 0: only files holding a single sprite can be read");
        }

        const bool alpha = (sprite_.Flags & AlphaMaskFlag) != 0;
        // A pointer of 0 means that there is no mask, so a flag describing one contradicts it.
        if (sprite_.MaskPointer == 0) {
            if (alpha) Fail("the flags announce an alpha mask but the mask pointer is 0");
            if ((sprite_.Flags & MaskCompressedFlag) != 0) {
                Fail("the flags announce a compressed mask but the mask pointer is 0");
            }
            sprite_.MaskKind = MaskType::Solid;
            sprite_.PatternBlock = {SpriteHeaderBytes, bytes_.size() - SpriteHeaderBytes, false, 0};
            sprite_.MaskBlock = {bytes_.size(), 0, false, 0};
            return;
        }
        CheckPointsIntoFile("mask", MaskPointerAt, sprite_.MaskPointer);
        // A pointer of 20 puts the mask at byte 36 and leaves bytes 24 to 35 to the pattern. One
        // below 8 lands inside the header and must be refused here, or the subtraction for the
        // pattern's length would wrap round.
        const std::size_t maskStart = MaskPointerAt + sprite_.MaskPointer;
        if (maskStart < SpriteHeaderBytes) {
            Fail("mask pointer " + std::to_string(sprite_.MaskPointer) + " points into the 24-byte header");
        }
        sprite_.MaskKind = alpha ? MaskType::Alpha : MaskType::Bitmask;
        sprite_.PatternBlock = {SpriteHeaderBytes, maskStart - SpriteHeaderBytes, false, 0};
        sprite_.MaskBlock = {maskStart, bytes_.size() - maskStart, false, 0};
    }

    std::string SizeText() const { return std::to_string(sprite_.Width) + " x " + std::to_string(sprite_.Height); }

    // A 3 x 1 Mode 32 pattern has rows of 6 bytes and a pad of 2, so BlockBytes gives 8 for its
    // one row.
    BlockShape PatternShape() const {
        const std::size_t rowBytes = static_cast<std::size_t>(sprite_.Width) * sprite_.BytesPerPixel;
        return {"pattern", "a " + SizeText() + " Mode " + std::to_string(sprite_.Mode) + " pattern",
                sprite_.BytesPerPixel, rowBytes, static_cast<std::size_t>(RowPadFor(static_cast<int64_t>(rowBytes)))};
    }

    // An alpha mask has one byte per pixel and RLE items of one byte. A bitmask shares the
    // pattern's row size, pad and item size, so only the texts for messages change.
    BlockShape MaskShape() const {
        if (sprite_.MaskKind == MaskType::Alpha) {
            return {"mask", "a " + SizeText() + " alpha mask", 1, static_cast<std::size_t>(sprite_.Width), 0};
        }
        BlockShape shape = PatternShape();
        shape.Name = "mask";
        shape.Description = "a " + SizeText() + " Mode " + std::to_string(sprite_.Mode) + " bitmask";
        return shape;
    }

    static std::size_t BlockBytes(const BlockShape& shape, std::size_t rows) {
        return rows * (shape.RowBytes + shape.RowPad);
    }

    std::string Where(const BlockShape& shape, const SpriteBlock& block) const {
        return std::string(shape.Name) + " block at byte " + std::to_string(block.Offset) + ": ";
    }

    // Checks what the header and a compressed block's head say of the block;
    // returns the head of a compressed one. The last block ends where its
    // content does.
    std::optional<RleHead> CheckBlock(SpriteBlock& block, const BlockShape& shape, bool compressed, bool last) const {
        const std::size_t expected = BlockBytes(shape, static_cast<std::size_t>(sprite_.Height));
        const std::span<const uint8_t> stored = bytes_.subspan(block.Offset, block.StoredLength);
        block.Compressed = compressed;
        if (!compressed) {
            // A pattern with a mask after it must fill its range exactly, since the mask pointer
            // fixes its end. The last block may have further bytes behind it.
            if (last ? stored.size() < expected : stored.size() != expected) {
                Fail(std::string(shape.Name) + " block at byte " + std::to_string(block.Offset) + " has " +
                     CountOf(stored.size(), "byte") + ", but " + shape.Description + " has " +
                     CountOf(expected, "byte") + (last && stored.size() < expected ? ": the file is cut short" : ""));
            }
            // Cuts off whatever follows the last block, so that ReadBlock copies only the
            // picture's own bytes.
            block.StoredLength = expected;
            block.UncompressedLength = expected;
            return std::nullopt;
        }
        RleHead head{};
        // The RLE functions know neither the file nor the block, so their errors are caught and
        // thrown again with both added.
        try {
            head = ReadRleHead(stored);
        } catch (const Error& error) {
            Fail(Where(shape, block) + error.what());
        }
        if (head.ItemSize != shape.ItemSize) {
            Fail(Where(shape, block) + "RLE items of " + CountOf(static_cast<std::size_t>(head.ItemSize), "byte") +
                 ", but " + shape.Description + " has items of " +
                 CountOf(static_cast<std::size_t>(shape.ItemSize), "byte"));
        }
        // ReadBlock allocates this length, so it has to match the size in the header, which the
        // pixel limit has already bounded.
        if (head.UncompressedLength != expected) {
            Fail(Where(shape, block) + "uncompressed length " + std::to_string(head.UncompressedLength) + ", but " +
                 shape.Description + " has " + CountOf(expected, "byte"));
        }
        try {
            CheckRleLength(stored, head);
        } catch (const Error& error) {
            Fail(Where(shape, block) + error.what());
        }
        // StoredLength still covers the whole range here; where the packets end is known only once
        // ReadBlock has walked through them.
        block.UncompressedLength = expected;
        return head;
    }

    // The blocks as they are held expanded, row pads included until they are
    // dropped in place, and the picture drawn of them.
    void CheckMemory() const {
        const auto rows = static_cast<std::size_t>(sprite_.Height);
        const uint64_t pixels = uint64_t{static_cast<uint32_t>(sprite_.Width)} * static_cast<uint32_t>(sprite_.Height);
        // A 100 x 100 Mode 32 sprite with a bitmask counts 20000 bytes for each block and 40000
        // for the picture at 4 bytes a pixel, 80000 in all.
        const uint64_t bytes = uint64_t{BlockBytes(PatternShape(), rows)} +
                               (sprite_.MaskKind == MaskType::Solid ? 0 : uint64_t{BlockBytes(MaskShape(), rows)}) +
                               pixels * 4;
        const uint64_t available = limits_.Memory();
        if (bytes <= available) return;
        constexpr uint64_t bytesPerMib = uint64_t{1} << 20;
        Fail("a " + SizeText() + " Mode " + std::to_string(sprite_.Mode) + " sprite needs " +
             std::to_string(bytes / bytesPerMib) + " MiB to expand and show, more than the " +
             std::to_string(available / bytesPerMib) + " MiB of memory available");
    }

    // Returns the block's rows without their pads, or nothing unless the reading is Whole. Needs
    // CheckBlock to have run on the same block: a head means compressed packets, no head means
    // plain rows. For compressed data it also sets StoredLength to the length found.
    std::vector<uint8_t> ReadBlock(SpriteBlock& block, const BlockShape& shape, const std::optional<RleHead>& head,
                                   bool last) const {
        const std::size_t rows = static_cast<std::size_t>(sprite_.Height);
        const std::span<const uint8_t> stored = bytes_.subspan(block.Offset, block.StoredLength);
        const bool whole = reading_ == SpriteReading::Whole;
        if (!head) {
            if (!whole) return {};
            if (shape.RowPad == 0) return std::vector<uint8_t>(stored.begin(), stored.end());
            std::vector<uint8_t> rowsOnly(rows * shape.RowBytes);
            for (std::size_t y = 0; y < rows; ++y) {
                std::memcpy(rowsOnly.data() + y * shape.RowBytes, stored.data() + y * (shape.RowBytes + shape.RowPad),
                            shape.RowBytes);
            }
            return rowsOnly;
        }
        // When the reading is not Whole the buffer stays empty, and ExpandPackets then checks
        // every packet without writing any output.
        std::vector<uint8_t> expanded(whole ? head->UncompressedLength : 0);
        try {
            // For the last block, bytes after the packets and their pad byte are left out of the
            // length. An earlier block must end where its range does, or this throws.
            block.StoredLength =
                ExpandPackets(stored, *head, expanded, last ? RleBlockEnd::AtPackets : RleBlockEnd::Given);
        } catch (const Error& error) {
            Fail(Where(shape, block) + error.what());
        }
        if (!whole || shape.RowPad == 0) return expanded;
        // Closes the gaps left by the pads within the same buffer; row 0 is already in place. With
        // 6-byte rows and a pad of 2, row 1 moves from byte 8 to byte 6, overlapping itself, hence
        // memmove. Going upwards is needed, as each row then lands only on bytes that have already
        // been moved or dropped.
        for (std::size_t y = 1; y < rows; ++y) {
            std::memmove(expanded.data() + y * shape.RowBytes, expanded.data() + y * (shape.RowBytes + shape.RowPad),
                         shape.RowBytes);
        }
        expanded.resize(rows * shape.RowBytes);
        return expanded;
    }

    std::span<const uint8_t> bytes_;
    const std::string& name_;
    const Limits& limits_;
    const SpriteReading reading_;
    SpriteFile sprite_;
};

}  // namespace

// The name serves only for error messages, so bytes that come from no file can be parsed too.
SpriteFile ParseSprite(std::span<const uint8_t> bytes, const std::string& name, const Limits& limits,
                       SpriteReading reading) {
    return SpriteParser(bytes, name, limits, reading).Parse();
}

SpriteFile ReadSprite(const std::string& path, const Limits& limits, SpriteReading reading) {
    // Has to live until the parse is over, because ParseSprite is given only a view of its bytes.
    // The pattern and mask in the result are vectors of their own.
    const FileBytes file = MapFile(path);
    return ReadWatched(path, file.Watch(), [&] { return ParseSprite(file.Bytes(), path, limits, reading); });
}

}  // namespace skarvo
