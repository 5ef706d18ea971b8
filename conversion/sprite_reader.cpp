/*
 * Reads a finished sprite file back into a SpriteFile with its pattern and mask expanded and
 * stripped of row padding. ReadSprite loads the bytes and ParseSprite hands them to a
 * SpriteParser, which decodes the header, works out from its pointers where each block lies, then
 * reads the blocks. The steps share one SpriteFile and must run in that order, since each relies
 * on fields the earlier ones filled and checked. Faults surface as ConversionError, with the
 * file's name in front.
 */
#include "conversion/sprite_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "conversion/conversion_error.h"
#include "conversion/rle_expansion.h"

namespace skarvo {
namespace {

constexpr std::size_t HeaderBytes = 24;
// Each pointer counts from the position of its own field, not from the start of the file, so these
// offsets are added to the stored values.
constexpr std::size_t PatternPointerAt = 12;
constexpr std::size_t MaskPointerAt = 16;


// Big-endian: the bytes 02 10 give 0x0210. There is no bounds check here or in LongAt, so the
// caller must know that the bytes exist.
uint16_t WordAt(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

uint32_t LongAt(std::span<const uint8_t> bytes, std::size_t at) {
    // Widened before shifting, because a first byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
}

std::string HexWord(unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Takes four digits from the highest down, keeping leading zeros: 0x210 becomes "0x0210".
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

std::string Bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Owns one descriptor and closes it on every way out, including the throws in ReadWholeFile. A
// failed open leaves -1, which is not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        throw ConversionError(path + ": cannot open: " + std::strerror(errno));
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        throw ConversionError(path + ": cannot read: " + std::strerror(errno));
    }
    // A device or a pipe has no length to check the header against, and could
    // be read for ever.
    if (!S_ISREG(status.st_mode)) {
        throw ConversionError(path + (S_ISDIR(status.st_mode) ? ": is a folder" : ": is not a regular file"));
    }
    // The size is fixed here: bytes appended to the file later are not read, and an empty file
    // gives an empty vector, which ReadHeader refuses.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One read may return fewer bytes than asked for, so the loop carries on from where the
        // last one stopped.
        const ssize_t got = read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            throw ConversionError(path + ": cannot read: " + std::strerror(errno));
        }
        // End of file before the expected size. Without this test the loop would never end, as
        // done would stop growing.
        if (got == 0) {
            throw ConversionError(path + ": the file shrank while it was read");
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// The reader's view of one block: what the header says it must hold.
struct BlockShape {
    const char* Name;              // "pattern" or "mask"
    std::string Description;       // "a 3 x 1 Mode 32 pattern"
    int32_t ItemSize;              // of its RLE packets
    std::size_t RowBytes;          // without pad
    std::size_t RowPad;
};

class SpriteParser {
public:
    // Keeps a view of the bytes and a reference to the name, so both must outlive the parser.
    SpriteParser(std::span<const uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    SpriteFile Parse() {
        ReadHeader();
        LocateBlocks();
        sprite_.Pattern = ReadBlock(sprite_.PatternBlock, PatternShape(),
                                    (sprite_.Flags & PatternCompressedFlag) != 0);
        if (sprite_.MaskKind != MaskType::Solid) {
            sprite_.Mask = ReadBlock(sprite_.MaskBlock, MaskShape(), (sprite_.Flags & MaskCompressedFlag) != 0);
        }
        // Moves the result out of the member, so a parser serves for one Parse only.
        return std::move(sprite_);
    }

private:
    [[noreturn]] void Fail(const std::string& fault) const { throw ConversionError(name_ + ": " + fault); }

    void ReadHeader() {
        if (bytes_.empty()) Fail("the file is empty");
        // This makes the fixed offsets below valid, the last being the third pointer in bytes 20
        // to 23.
        if (bytes_.size() < HeaderBytes) {
            Fail("a file of " + Bytes(bytes_.size()) + " is shorter than the 24-byte sprite header");
        }
        sprite_.FormWord = WordAt(bytes_, 0);
        if (!ColourModeFromFormWord(sprite_.FormWord, sprite_.Colour)) {
            Fail("unknown form word " + HexWord(sprite_.FormWord) +
                 " (a sprite begins with 0x0210, 0x0220 or 0x0240 for Mode 16, 32 or 64)");
        }
        const ColourModeInfo mode = DescribeColourMode(sprite_.Colour);
        sprite_.Mode = mode.Mode;
        sprite_.BytesPerPixel = mode.BytesPerPixel;

        sprite_.Flags = WordAt(bytes_, 2);
        if ((sprite_.Flags & ~(AlphaMaskFlag | PatternCompressedFlag | MaskCompressedFlag)) != 0) {
            Fail("flags " + HexWord(sprite_.Flags) + " have bits set other than 0x20, 0x40 and 0x80");
        }
        sprite_.Width = WordAt(bytes_, 4);
        sprite_.Height = WordAt(bytes_, 6);
        // The origin is signed, unlike the width and height: 0xFFFF reads as -1.
        sprite_.XOrigin = static_cast<int16_t>(WordAt(bytes_, 8));
        sprite_.YOrigin = static_cast<int16_t>(WordAt(bytes_, 10));
        sprite_.PatternPointer = LongAt(bytes_, PatternPointerAt);
        sprite_.MaskPointer = LongAt(bytes_, MaskPointerAt);
        sprite_.ThirdPointer = LongAt(bytes_, 20);
    }

    void CheckPointsIntoFile(const char* pointer, std::size_t at, uint32_t value) const {
        // A pointer to exactly the end of the file passes; the block is then empty, and ReadBlock
        // decides whether its length is right.
        if (at + value > bytes_.size()) {
            Fail(std::string(pointer) + " pointer " + std::to_string(value) + " points past the end of a " +
                 std::to_string(bytes_.size()) + "-byte file");
        }
    }

    void LocateBlocks() {
        CheckPointsIntoFile("pattern", PatternPointerAt, sprite_.PatternPointer);
        // The field at 12 must hold 12, as 12 + 12 = 24.
        if (PatternPointerAt + sprite_.PatternPointer != HeaderBytes) {
            Fail("pattern pointer " + std::to_string(sprite_.PatternPointer) +
                 " does not point just past the 24-byte header (12 expected)");
        }
        if (sprite_.ThirdPointer != 0) {
            Fail("third pointer " + std::to_string(sprite_.ThirdPointer) +
                 " is not 0: only files holding a single sprite can be read");
        }

        const bool alpha = (sprite_.Flags & AlphaMaskFlag) != 0;
        // A mask pointer of 0 means the solid mask, which has no block, so flags that describe a
        // mask contradict it.
        if (sprite_.MaskPointer == 0) {
            if (alpha) Fail("the flags announce an alpha mask but the mask pointer is 0");
            if ((sprite_.Flags & MaskCompressedFlag) != 0) {
                Fail("the flags announce a compressed mask but the mask pointer is 0");
            }
            sprite_.MaskKind = MaskType::Solid;
            // With no mask behind it, the pattern takes everything after the header.
            sprite_.PatternBlock = {HeaderBytes, bytes_.size() - HeaderBytes, false, 0};
            sprite_.MaskBlock = {bytes_.size(), 0, false, 0};
            return;
        }
        CheckPointsIntoFile("mask", MaskPointerAt, sprite_.MaskPointer);
        const std::size_t maskStart = MaskPointerAt + sprite_.MaskPointer;
        // Pointers 1 to 7 land on bytes 17 to 23. Refusing them also keeps the subtraction for the
        // pattern's length below from wrapping around.
        if (maskStart < HeaderBytes) {
            Fail("mask pointer " + std::to_string(sprite_.MaskPointer) + " points into the 24-byte header");
        }
        sprite_.MaskKind = alpha ? MaskType::Alpha : MaskType::Bitmask;
        // The header stores no block lengths: the pattern ends where the mask starts, and the mask
        // ends with the file. With a mask pointer of 14 the mask starts at byte 30, leaving 6
        // bytes of pattern. ReadBlock sets the last two fields.
        sprite_.PatternBlock = {HeaderBytes, maskStart - HeaderBytes, false, 0};
        sprite_.MaskBlock = {maskStart, bytes_.size() - maskStart, false, 0};
    }

    std::string SizeText() const { return std::to_string(sprite_.Width) + " x " + std::to_string(sprite_.Height); }

    BlockShape PatternShape() const {
        const std::size_t rowBytes = static_cast<std::size_t>(sprite_.Width) * sprite_.BytesPerPixel;
        return {"pattern", "a " + SizeText() + " Mode " + std::to_string(sprite_.Mode) + " pattern",
                sprite_.BytesPerPixel, rowBytes, static_cast<std::size_t>(RowPadFor(static_cast<int64_t>(rowBytes)))};
    }

    BlockShape MaskShape() const {
        if (sprite_.MaskKind == MaskType::Alpha) {
            // An alpha mask has one byte per pixel and no row pad, whatever the colour mode.
            return {"mask", "a " + SizeText() + " alpha mask", 1, static_cast<std::size_t>(sprite_.Width), 0};
        }
        // A bitmask is stored in the pattern's own pixel format, so item size, row bytes and pad
        // carry over.
        BlockShape shape = PatternShape();
        shape.Name = "mask";
        shape.Description = "a " + SizeText() + " Mode " + std::to_string(sprite_.Mode) + " bitmask";
        return shape;
    }

    // Checks a block against its shape, expands it if compressed, and returns its rows without
    // pad. It also records in the block whether it was compressed and its uncompressed length, pad
    // included.
    std::vector<uint8_t> ReadBlock(SpriteBlock& block, const BlockShape& shape, bool compressed) const {
        const std::size_t rows = static_cast<std::size_t>(sprite_.Height);
        const std::size_t expected = rows * (shape.RowBytes + shape.RowPad);
        // LocateBlocks has kept both blocks within the file, which subspan itself does not check.
        const std::span<const uint8_t> stored = bytes_.subspan(block.Offset, block.StoredLength);
        const std::string where = std::string(shape.Name) + " block at byte " + std::to_string(block.Offset) + ": ";
        block.Compressed = compressed;
        block.UncompressedLength = stored.size();

        std::vector<uint8_t> expanded;
        std::span<const uint8_t> padded = stored;
        if (compressed) {
            RLEBlockHeader header{};
            try {
                header = ReadRLEHeader(stored);
            } catch (const ConversionError& error) {
                // Thrown again through Fail to add the file's name and the block's position to the
                // message.
                Fail(where + error.what());
            }
            if (header.ItemSize != shape.ItemSize) {
                Fail(where + "RLE items of " + Bytes(static_cast<std::size_t>(header.ItemSize)) + ", but " +
                     shape.Description + " has items of " + Bytes(static_cast<std::size_t>(shape.ItemSize)));
            }
            // Compared before expanding, so that a header claiming another size is refused first.
            // Once it matches, the row copy below can count on the expected length.
            if (header.UncompressedLength != expected) {
                Fail(where + "uncompressed length " + std::to_string(header.UncompressedLength) + ", but " +
                     shape.Description + " has " + Bytes(expected));
            }
            try {
                expanded = ExpandRLE(stored);
            } catch (const ConversionError& error) {
                Fail(where + error.what());
            }
            block.UncompressedLength = expanded.size();
            padded = expanded;
        } else if (stored.size() != expected) {
            // Only the block that ends the file can be short through truncation; a short pattern
            // with a mask behind it is just the wrong length.
            const bool last = block.Offset + block.StoredLength == bytes_.size();
            Fail(std::string(shape.Name) + " block at byte " + std::to_string(block.Offset) + " has " +
                 Bytes(stored.size()) + ", but " + shape.Description + " has " + Bytes(expected) +
                 (last && stored.size() < expected ? ": the file is cut short" : ""));
        }

        if (shape.RowPad == 0) {
            return compressed ? std::move(expanded) : std::vector<uint8_t>(stored.begin(), stored.end());
        }
        std::vector<uint8_t> rowsOnly(rows * shape.RowBytes);
        // With 6 row bytes and 2 of pad, row 1 is copied from offset 8 to offset 6.
        for (std::size_t y = 0; y < rows; ++y) {
            std::memcpy(rowsOnly.data() + y * shape.RowBytes, padded.data() + y * (shape.RowBytes + shape.RowPad),
                        shape.RowBytes);
        }
        return rowsOnly;
    }

    std::span<const uint8_t> bytes_;
    const std::string& name_;
    SpriteFile sprite_;
};

}  // namespace

SpriteFile ParseSprite(std::span<const uint8_t> bytes, const std::string& name) {
    return SpriteParser(bytes, name).Parse();
}

SpriteFile ReadSprite(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return ParseSprite(bytes, path);
}

}  // namespace skarvo
