/*
 * Decodes BMP files held in memory into RGBA images in two stages. Opening parses the headers,
 * channel masks and palette into one layout and weighs the claimed size against the limits, so a
 * bad header is refused before any pixel is decoded. Decoding then takes one of two paths chosen
 * by the compression field: plain rows, whose full length was checked at opening and which are
 * read without further length tests, or run-length packets, which are checked one by one as they
 * are read. Both paths write through the layout's palette or masks, so the layout must be complete
 * before decoding starts.
 */
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/error.h"
#include "image/decoders.h"

// Our own BMP reader: the file is in memory, and every read below is checked
// against its size first, whatever the headers claim. Nothing after the pixel
// data (or the run-length data's end-of-bitmap mark) is read.
namespace skarvo {

namespace {

// The info header starts right after these bytes, so offsets into it are counted from here.
constexpr std::size_t FileHeaderSize = 14;
// The oldest header form: 16-bit width and height, no compression field, and palette entries of 3
// bytes instead of 4.
constexpr uint32_t CoreHeaderSize = 12;

// Unscoped, so that the raw header field can be compared with these directly. The field may hold
// other numbers until ReadLayout refuses them.
enum Compression : uint32_t {
    Uncompressed = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,
};

uint16_t ReadLittleEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Each byte is widened before its shift: as a plain int, a top byte of 128 or more would be
// shifted into the sign bit.
uint32_t ReadLittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// One channel of a bit-field pixel: cut out by its mask and shifted so that
// the mask's highest bit lands on bit 7. Narrower channels keep zeros below,
// wider ones keep their top 8 bits.
struct BitField {
    uint32_t Mask = 0;
    int Shift = 0;  // right shift; negative shifts left

    // For the mask 0xF800 the highest bit is 15, so Shift is 8 and a full channel gives 0xF800 >>
    // 8 = 248. For 0x001F it is bit 4, so Shift is -3 and 31 becomes 31 << 3 = 248. An empty mask
    // has no highest bit: Shift stays 0 and the channel reads as 0.
    explicit BitField(uint32_t channelMask = 0) : Mask(channelMask) {
        if (Mask != 0) {
            Shift = (31 - std::countl_zero(Mask)) - 7;
        }
    }
    uint8_t Extract(uint32_t pixel) const {
        const uint32_t value = pixel & Mask;
        // The mask's highest bit ends on bit 7 either way, so the cast drops nothing.
        return static_cast<uint8_t>(Shift >= 0 ? value >> Shift : value << -Shift);
    }
};

// Colours are kept in the image's own byte order, so that a pixel is a 4-byte copy. Size counts
// the entries the file supplies; an index at or beyond it is refused when a pixel uses it.
struct BmpPalette {
    std::array<std::array<uint8_t, 4>, 256> Rgba{};
    uint32_t Size = 0;
};

// Filled once by ReadLayout and only read afterwards. In a layout it returns, Width and Height are
// at least 1 and the row order is held in TopDown, not in the sign of Height.
struct BmpLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    bool TopDown = false;
    uint32_t BitCount = 0;
    uint32_t Compression = Uncompressed;
    // Counted from the start of the file and never past its end, so subtracting it from the file
    // size cannot wrap.
    std::size_t PixelOffset = 0;
    std::array<BitField, 3> Fields;  // red, green, blue
    BmpPalette Palette;
};

std::string CompressionName(uint32_t compression) {
    switch (compression) {
        case Rle8: return "RLE8";
        case Rle4: return "RLE4";
        case BitFields:
        case AlphaBitFields: return "bit fields";
        default: return "method " + std::to_string(compression);
    }
}

// The order of the checks matters: each one makes the reads after it possible, from the signature
// and header size through the masks to the palette and the pixel offset.
BmpLayout ReadLayout(const std::string& path, std::span<const uint8_t> file) {
    // 18 bytes cover both fields read next: the pixel offset at byte 10 and the header size at
    // byte 14.
    if (file.size() < FileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
        throw Error(path, "not a BMP file");
    }
    BmpLayout layout;
    const uint32_t pixelOffset = ReadLittleEndian32(&file[10]);
    const uint32_t headerSize = ReadLittleEndian32(&file[14]);
    if (headerSize != CoreHeaderSize && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        throw Error(path, "unsupported BMP header of " + std::to_string(headerSize) + " bytes");
    }
    // Subtracting on the left cannot wrap, as at least 18 bytes are known to be there.
    if (file.size() - FileHeaderSize < headerSize) {
        throw Error(path, "BMP header extends past the end of the file (truncated)");
    }
    const uint8_t* header = &file[FileHeaderSize];
    // Where the masks or the palette would follow the header; moved on below when masks come
    // first.
    std::size_t tablesStart = FileHeaderSize + headerSize;
    uint32_t colourCount = 0;
    std::size_t entrySize = 4;
    if (headerSize == CoreHeaderSize) {
        layout.Width = ReadLittleEndian16(header + 4);
        layout.Height = ReadLittleEndian16(header + 6);
        layout.BitCount = ReadLittleEndian16(header + 10);
        entrySize = 3;
    } else {
        // Read as signed, so that 0xFFFFFFFF is refused as -1 rather than taken for a huge width.
        layout.Width = static_cast<int32_t>(ReadLittleEndian32(header + 4));
        const int32_t height = static_cast<int32_t>(ReadLittleEndian32(header + 8));
        layout.BitCount = ReadLittleEndian16(header + 14);
        layout.Compression = ReadLittleEndian32(header + 16);
        colourCount = ReadLittleEndian32(header + 32);
        if (layout.Width < 0) {
            throw Error(path, "negative BMP width " + std::to_string(layout.Width));
        }
        // This one value has no positive counterpart in 32 bits, so negating it below would
        // overflow.
        if (height == INT32_MIN) {
            throw Error(path, "invalid BMP height " + std::to_string(height));
        }
        // A negative height marks rows stored from the top down: -5 means 5 rows, top row first.
        layout.TopDown = height < 0;
        layout.Height = height < 0 ? -height : height;
    }
    if (layout.Width == 0 || layout.Height == 0) {
        throw Error(path, "a BMP image of " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
                              " pixels has no pixels");
    }

    const uint32_t bits = layout.BitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        throw Error(path, "unsupported BMP with " + std::to_string(bits) + " bits per pixel");
    }
    switch (layout.Compression) {
        case Uncompressed: break;
        case Rle8:
        case Rle4:
            if (bits != (layout.Compression == Rle8 ? 8u : 4u)) {
                throw Error(path, CompressionName(layout.Compression) + " compression does not fit " +
                                      std::to_string(bits) + " bits per pixel");
            }
            // Run-length data is always stored bottom-up.
            if (layout.TopDown) {
                throw Error(path, "compressed BMP stored top-down");
            }
            break;
        case BitFields:
        case AlphaBitFields: {
            if (bits != 16 && bits != 32) {
                throw Error(path, "bit fields do not fit " + std::to_string(bits) + " bits per pixel");
            }
            // The masks sit in the larger headers, or just after the 40-byte one.
            // An alpha mask, where present, is not used.
            std::size_t masksAt = FileHeaderSize + 40;
            // Masks after a 40-byte header push the tables on by 12 bytes, or by 16 with an alpha
            // mask. In the larger headers the masks lie at the same byte 54 but inside the header,
            // whose length is already checked. A 12-byte header never gets here, since its
            // compression stays Uncompressed.
            if (headerSize == 40) {
                tablesStart += layout.Compression == AlphaBitFields ? 16 : 12;
                if (tablesStart > file.size()) {
                    throw Error(path, "BMP bit fields extend past the end of the file (truncated)");
                }
            }
            for (std::size_t channel = 0; channel < 3; ++channel) {
                layout.Fields[channel] = BitField(ReadLittleEndian32(&file[masksAt + 4 * channel]));
            }
            break;
        }
        default: throw Error(path, "unsupported BMP compression " + CompressionName(layout.Compression));
    }

    // Deeper images hold their colours directly, so a colour count they declare is ignored.
    if (bits <= 8) {
        // Entries beyond 2^bits cannot be indexed; a count of 0 means all of them.
        const uint32_t fullSize = 1u << bits;
        // With 4 bits, a count of 0 or 300 gives 16 entries, while a count of 5 gives 5 and leaves
        // indexes 5 to 15 to be refused during decoding.
        layout.Palette.Size = colourCount == 0 || colourCount > fullSize ? fullSize : colourCount;
        const std::size_t paletteEnd = tablesStart + layout.Palette.Size * entrySize;
        if (paletteEnd > file.size()) {
            throw Error(path, "BMP palette extends past the end of the file (truncated)");
        }
        if (paletteEnd > pixelOffset) {
            throw Error(path, "BMP palette of " + std::to_string(layout.Palette.Size) +
                                  " entries overlaps the pixel data at byte " + std::to_string(pixelOffset));
        }
        for (uint32_t i = 0; i < layout.Palette.Size; ++i) {
            const uint8_t* entry = &file[tablesStart + i * entrySize];
            const uint8_t unused = entrySize == 4 ? entry[3] : 0;
            // Entries are stored blue first. The fourth byte is inverted into alpha, so the usual
            // 0 gives an opaque 255, as does a 3-byte entry, which has none.
            layout.Palette.Rgba[i] = {entry[2], entry[1], entry[0], static_cast<uint8_t>(255 - unused)};
        }
    }
    if (pixelOffset < tablesStart) {
        throw Error(path, "BMP pixel data offset " + std::to_string(pixelOffset) + " lies inside the headers");
    }
    // An offset equal to the file size passes here; the missing pixel data is then refused by
    // UncompressedBytes or by the first run-length read.
    if (pixelOffset > file.size()) {
        throw Error(path, "BMP pixel data offset " + std::to_string(pixelOffset) +
                              " lies past the end of the file (truncated)");
    }
    layout.PixelOffset = pixelOffset;
    return layout;
}

// Rows in messages count from the top of the image, from 0, as an editor
// shows them, whatever the order of rows in the file.
[[noreturn]] void ThrowIndexOutside(const std::string& path, unsigned index, const BmpPalette& palette, int32_t row) {
    throw Error(path, "palette index " + std::to_string(index) + " outside a palette of " +
                          std::to_string(palette.Size) + (palette.Size == 1 ? " entry" : " entries") + " (row " +
                          std::to_string(row) + ")");
}

// Rows of 1, 4 or 8 bits per pixel; the most significant bits come first.
void DecodePaletteRow(const std::string& path, const uint8_t* source, uint8_t* out, const BmpLayout& layout,
                      int32_t row) {
    const uint32_t bits = layout.BitCount;
    const unsigned mask = (1u << bits) - 1;
    const BmpPalette& palette = layout.Palette;
    for (int32_t x = 0; x < layout.Width; ++x, out += 4) {
        const std::size_t bitPos = static_cast<std::size_t>(x) * bits;
        // With 4 bits and x = 3, bitPos is 12: byte 1, shifted by 8 - 4 - 4 = 0, which is its low
        // half. With x = 2 the shift is 4, its high half.
        const unsigned index = (source[bitPos / 8] >> (8 - bits - bitPos % 8)) & mask;
        // Tested for each pixel, because a palette may be shorter than the bit depth allows.
        if (index >= palette.Size) {
            ThrowIndexOutside(path, index, palette, row);
        }
        std::memcpy(out, palette.Rgba[index].data(), 4);
    }
}

void DecodeDirectRow(const uint8_t* source, uint8_t* out, const BmpLayout& layout) {
    const int32_t width = layout.Width;
    // Without bit fields, 16-bit pixels use the fixed 5-5-5 layout and 32-bit pixels plain bytes;
    // the masks are then empty and must not be used.
    const bool bitFields = layout.Compression == BitFields || layout.Compression == AlphaBitFields;
    const auto& fields = layout.Fields;
    switch (layout.BitCount) {
        case 16:
            for (int32_t x = 0; x < width; ++x, source += 2, out += 4) {
                const uint32_t pixel = ReadLittleEndian16(source);
                if (bitFields) {
                    out[0] = fields[0].Extract(pixel);
                    out[1] = fields[1].Extract(pixel);
                    out[2] = fields[2].Extract(pixel);
                } else {
                    // 5 bits each, every value v giving v × 8.
                    out[0] = static_cast<uint8_t>(((pixel >> 10) & 31) * 8);
                    out[1] = static_cast<uint8_t>(((pixel >> 5) & 31) * 8);
                    out[2] = static_cast<uint8_t>((pixel & 31) * 8);
                }
                out[3] = 255;
            }
            break;
        case 24:
            for (int32_t x = 0; x < width; ++x, source += 3, out += 4) {
                out[0] = source[2];
                out[1] = source[1];
                out[2] = source[0];
                out[3] = 255;
            }
            break;
        case 32:
            for (int32_t x = 0; x < width; ++x, source += 4, out += 4) {
                if (bitFields) {
                    const uint32_t pixel = ReadLittleEndian32(source);
                    out[0] = fields[0].Extract(pixel);
                    out[1] = fields[1].Extract(pixel);
                    out[2] = fields[2].Extract(pixel);
                    out[3] = 255;
                } else {
                    out[0] = source[2];
                    out[1] = source[1];
                    out[2] = source[0];
                    // Inverted like the palette's fourth byte: a stored 0 is opaque.
                    out[3] = static_cast<uint8_t>(255 - source[3]);
                }
            }
            break;
        default: break;
    }
}

// Rows are padded to 4 bytes; the last row's padding may be missing.
uint64_t UncompressedStride(const BmpLayout& layout) {
    // Widened first, as a large width times 32 bits does not fit in 32 bits.
    const uint64_t rowBits = uint64_t{static_cast<uint32_t>(layout.Width)} * layout.BitCount;
    // Three pixels of 24 bits are 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes, 3 of them
    // padding.
    return (rowBits + 31) / 32 * 4;
}

// The bytes of uncompressed pixel data, refused when the file is shorter.
uint64_t UncompressedBytes(const std::string& path, const FileBytes& file, const BmpLayout& layout) {
    const uint64_t rowBits = uint64_t{static_cast<uint32_t>(layout.Width)} * layout.BitCount;
    const uint64_t height = static_cast<uint32_t>(layout.Height);
    // A 3 x 2 image of 24 bits needs 12 + 9 = 21 bytes, the last row counted without padding. The
    // largest width, height and depth still fit in 64 bits.
    const uint64_t needed = height == 0 ? 0 : (height - 1) * UncompressedStride(layout) + (rowBits + 7) / 8;
    if (needed > file.size() - layout.PixelOffset) {
        throw Error(path, "BMP pixel data extends past the end of the file (truncated)");
    }
    return needed;
}

// Relies on the constructor having called UncompressedBytes: the rows are read here without
// another length check.
void DecodeUncompressed(const std::string& path, FileBytes& file, const BmpLayout& layout, RgbaImage& image,
                        DecodeProgress& progress) {
    const uint64_t stride = UncompressedStride(layout);
    ProgressReport report(progress, image.Height());
    for (int32_t fileRow = 0; fileRow < layout.Height; ++fileRow) {
        // In a bottom-up file of 5 rows, file row 0 goes to image row 4.
        const int32_t row = layout.TopDown ? fileRow : layout.Height - 1 - fileRow;
        const uint8_t* source = file.data() + layout.PixelOffset + static_cast<std::size_t>(fileRow) * stride;
        if (layout.BitCount <= 8) {
            DecodePaletteRow(path, source, image.Row(row), layout, row);
        } else {
            DecodeDirectRow(source, image.Row(row), layout);
        }
        // Only a top-down file completes rows from the top, so only then is row + 1 the number of
        // finished rows.
        if (layout.TopDown) report.RowsDone(row + 1);
        // Rows are read in file order, so nothing before the current one is needed again.
        file.ReleaseBefore(static_cast<std::size_t>(source - file.data()));
        report.StopIfWanted();
    }
    report.Finished();
}

// RLE4 and RLE8. Pixels that the data never reaches (skipped by a delta, an
// end of line or the end of the bitmap) stay transparent black.
void DecodeRunLength(const std::string& path, std::span<const uint8_t> file, const BmpLayout& layout, RgbaImage& image,
                     DecodeProgress& progress) {
    const bool fourBits = layout.Compression == Rle4;
    const int64_t width = layout.Width;
    const int64_t height = layout.Height;
    const BmpPalette& palette = layout.Palette;

    // Must come before the packets, which write only the pixels they name.
    std::memset(image.Data(), 0, image.ByteCount());
    ProgressReport report(progress, image.Height());

    std::size_t pos = layout.PixelOffset;
    int64_t x = 0;
    int64_t y = 0;  // counted from the bottom, as stored
    // Each advance of pos follows a call for the same number of bytes, so pos never passes the end
    // and the subtraction cannot wrap.
    const auto need = [&](std::size_t count) {
        if (file.size() - pos < count) {
            throw Error(path, "BMP run-length data ends before its end-of-bitmap mark (truncated)");
        }
    };
    // Checks that count pixels fit at the current place and returns where they go.
    const auto place = [&](int64_t count) {
        const int32_t row = static_cast<int32_t>(height - 1 - y);
        // y may equal height after the last row's end of line, which is allowed as long as no
        // pixel follows. The row computed above is then -1 and must not be used before this test.
        if (y >= height) {
            throw Error(path, "BMP run-length data runs past the end of the image");
        }
        // Runs and literals do not wrap into the next row; one that is too long is an error.
        if (x + count > width) {
            throw Error(path, "BMP run-length data runs past the end of row " + std::to_string(row));
        }
        return image.Row(row) + x * 4;
    };
    const auto put = [&](uint8_t* out, unsigned index) {
        if (index >= palette.Size) {
            ThrowIndexOutside(path, index, palette, static_cast<int32_t>(height - 1 - y));
        }
        std::memcpy(out, palette.Rgba[index].data(), 4);
    };

    // Each pass consumes at least 2 bytes, so the loop ends at the end-of-bitmap mark or when need
    // finds the data used up.
    for (;;) {
        need(2);
        const unsigned count = file[pos];
        const unsigned value = file[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run: one index, or for RLE4 two indexes taking turns.
            uint8_t* out = place(count);
            for (unsigned i = 0; i < count; ++i, out += 4) {
                // In RLE4, a count of 5 with the value 0x12 gives the indexes 1, 2, 1, 2, 1.
                put(out, fourBits ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            }
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
            if (y > height) {
                throw Error(path, "BMP run-length data runs past the end of the image");
            }
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: move right and up
            need(2);
            // Both distances are unsigned bytes, so a delta never moves left or down. It may stop
            // exactly at width or height, where only placing a pixel would fail.
            x += file[pos];
            y += file[pos + 1];
            pos += 2;
            if (x > width || y > height) {
                throw Error(path, "BMP run-length delta moves past the end of the image");
            }
        } else {
            // Literal indexes, padded to an even number of bytes.
            const std::size_t bytes = fourBits ? (value + 1) / 2 : value;
            // Five RLE4 indexes take 3 bytes and a padding byte; five RLE8 indexes take 5 and one.
            // The padding must be present too.
            need(bytes + bytes % 2);
            uint8_t* out = place(value);
            for (unsigned i = 0; i < value; ++i, out += 4) {
                const uint8_t byte = file[pos + (fourBits ? i / 2 : i)];
                put(out, fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            x += value;
            pos += bytes + bytes % 2;
        }
    }
    // Stored bottom-up: no row is final before the end.
    report.Finished();
}

// The constructor makes every check that needs no pixel data, and DecodePixels builds on them, so
// layout_ and the file bytes must stay as they were when checked.
class BmpFile final : public ImageFile {
public:
    BmpFile(const std::string& path, FileBytes file, const Limits& limits) : ImageFile(path, std::move(file)) {
        // The parameter file has already been moved into the base class, so the bytes are read
        // through file_.
        layout_ = ReadLayout(path, file_.Bytes());
        const auto width = static_cast<uint32_t>(layout_.Width);
        const auto height = static_cast<uint32_t>(layout_.Height);
        if (RunLength()) {
            // Run-length data may end the bitmap at any point and leave the
            // rest transparent: only the limit bounds what it claims.
            CheckPixelsPerByte(path, width, height, file_.size(), limits);
        } else {
            // Only the bytes up to the end of the pixel data count, so padding a file with
            // trailing bytes does not raise the size it may claim.
            CheckPixelsPerByte(path, width, height, layout_.PixelOffset + UncompressedBytes(path, file_, layout_),
                               limits);
        }
        SetSize(width, height);
    }

private:
    void DecodePixels(RgbaImage& image, DecodeProgress& progress) override {
        if (RunLength()) {
            DecodeRunLength(path_, file_.Bytes(), layout_, image, progress);
        } else {
            // Takes the file itself, not just a view of its bytes, because it releases them row by
            // row.
            DecodeUncompressed(path_, file_, layout_, image, progress);
        }
    }

    bool RunLength() const { return layout_.Compression == Rle8 || layout_.Compression == Rle4; }

    BmpLayout layout_;
};

}  // namespace

// Looks at the two letters only: a file that passes may still be refused when opened.
bool HasBmpSignature(std::span<const uint8_t> file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

// Header, palette and size errors appear here; palette indexes out of range and faulty run-length
// packets are found only while decoding.
std::unique_ptr<ImageFile> OpenBmp(const std::string& path, FileBytes file, const Limits& limits) {
    return MakeImageFile<BmpFile>(path, std::move(file), limits);
}

}  // namespace skarvo
