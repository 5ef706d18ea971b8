/*
 * Exercises the BMP decoder with small files assembled in memory, where each pixel can be worked
 * out by hand. The helpers fill in a BmpImage, BuildBmp turns it into bytes, and three tests
 * consume the result. Variants holds valid files with their expected RGBA, and Breakages holds
 * faulty ones with the message each must cause. The robustness test reuses the valid files,
 * cutting them short and altering their header bytes. A new entry in Variants is therefore also
 * put through that damage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/decoders.h"
#include "tests/image/decode_test_helpers.h"
#include "tests/support/bmp_builder.h"

namespace skarvo::test {
namespace {

constexpr uint32_t Rle8Compression = 1;
constexpr uint32_t Rle4Compression = 2;
constexpr uint32_t BitFieldsCompression = 3;
constexpr uint32_t AlphaBitFieldsCompression = 6;

using Pixel = std::vector<uint8_t>;
const Pixel Unwritten = {0, 0, 0, 0};

// Joins pixels into one byte sequence without any padding, the form in which decoded images are
// compared.
std::vector<uint8_t> Rows(std::initializer_list<Pixel> pixels) {
    std::vector<uint8_t> out;
    for (const Pixel& p : pixels) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// BMP stores numbers with the low byte first, so 0x7FFF becomes FF 7F. The caller supplies any
// padding value a row needs to reach a multiple of four bytes.
std::vector<uint8_t> Little16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) {
        out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    }
    return out;
}

std::vector<uint8_t> Little32(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values) {
        out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                               static_cast<uint8_t>(v >> 24)});
    }
    return out;
}

// Palette entries as stored (B, G, R, X) and as decoded (R, G, B, 255 − X).
const std::vector<uint8_t> Palette3 = {12, 11, 10, 0, 22, 21, 20, 0x10, 32, 31, 30, 0};
const Pixel Entry0 = {10, 11, 12, 255};
// The stored fourth byte 0x10 leaves an alpha of 255 - 16 = 239, or 0xEF, which shows that the
// byte is inverted and not just dropped.
const Pixel Entry1 = {20, 21, 22, 0xEF};
const Pixel Entry2 = {30, 31, 32, 255};
const std::vector<uint8_t> Palette4 = {12, 11, 10, 0, 22, 21, 20, 0x10, 32, 31, 30, 0, 42, 41, 40, 255};
const Pixel Entry3 = {40, 41, 42, 0};

struct BmpCase {
    const char* Name;
    BmpImage Bmp;
    int32_t Width;
    int32_t Height;
    std::vector<uint8_t> Expected;  // RGBA, top row first
};

// googletest finds this function through the parameter's type and prints the name when a case
// fails. Without it the struct would be shown as raw bytes.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.Name; }

// A negative height means that rows are stored top first, while a positive one means bottom first.
// The pixel bytes are taken as they are to stand in the file, so they must already include row
// padding or run-length codes.
BmpImage Make(uint32_t headerSize, int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
              std::vector<uint8_t> pixels) {
    BmpImage bmp;
    bmp.headerSize = headerSize;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = bitCount;
    bmp.compression = compression;
    bmp.pixels = std::move(pixels);
    return bmp;
}

// The colour count is passed separately from the palette bytes so that the two can disagree, as
// one of the broken files needs. A count of 0 stands for the full palette of the bit depth, such
// as 2 entries at one bit per pixel.
BmpImage WithPalette(BmpImage bmp, std::vector<uint8_t> palette, uint32_t colourCount) {
    bmp.palette = std::move(palette);
    bmp.colourCount = colourCount;
    return bmp;
}

// Masks are given in the order red, green, blue and, where there are four, alpha. After a 40-byte
// header they follow the header, while in the longer headers they are fields of it.
BmpImage WithMasks(BmpImage bmp, std::vector<uint32_t> masks) {
    bmp.masks = std::move(masks);
    return bmp;
}

// Palettes after a 12-byte header have three bytes per entry, blue first, and no fourth byte, so
// their colours decode as opaque. Entry 5 is stored as 5, 250, 2 and decodes to 2, 250, 5. The
// three channels differ in nearly all entries, so a swapped channel shows up.
std::vector<uint8_t> CorePalette() {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(),
                       {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
    }
    return palette;
}

// Expected pixels run from the top row down, while most of the pixel data starts with the bottom
// row. In OneBitBottomUp the first stored byte 0xA0 holds the bits 1, 0, 1 for the lower row, and
// 0x40 holds 0, 1, 0 for the upper one. Channels of fewer than 8 bits are shifted up with zeros
// below, so a 5-bit 31 gives 248 and not 255. Wider ones lose their low bits: the 10-bit green 512
// gives 128. An alpha mask is ignored, and the pixel comes out opaque.
std::vector<BmpCase> Variants() {
    // In the Rle8Compression data, 3, 1 writes three pixels of entry 1 to the bottom row. Then 0,
    // 2, 0, 1 moves up one row in the picture while staying in column 3, where 1, 2 writes one
    // pixel. The pair 0, 0 ends that row, 0, 2, 1, 0 skips a column, and 0, 3 introduces three
    // literal indexes with a padding byte after them. In the four-bit form a run alternates two
    // indexes, so 5, 0x12 gives 1, 2, 1, 2, 1.
    return {
        {"OneBitBottomUp",
         WithPalette(Make(40, 3, 2, 1, 0, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), {10, 20, 30, 0, 40, 50, 60, 255}, 0), 3, 2,
         Rows({{30, 20, 10, 255},
               {60, 50, 40, 0},
               {30, 20, 10, 255},  //
               {60, 50, 40, 0},
               {30, 20, 10, 255},
               {60, 50, 40, 0}})},
        {"FourBitTopDown", WithPalette(Make(40, 3, -2, 4, 0, {0x20, 0x10, 0, 0, 0x11, 0x20, 0, 0}), Palette3, 3), 3, 2,
         Rows({Entry2, Entry0, Entry1, Entry1, Entry1, Entry2})},
        {"EightBitCoreHeader", WithPalette(Make(12, 2, 2, 8, 0, {5, 200, 0, 0, 255, 0, 0, 0}), CorePalette(), 0), 2, 2,
         Rows({{127, 0, 255, 255}, {0, 255, 0, 255}, {2, 250, 5, 255}, {100, 55, 200, 255}})},
        {"SixteenBitsFiveEach", Make(40, 2, 2, 16, 0, Little16({0x7FFF, 0xFC00, 0x001F, 0x0421})), 2, 2,
         Rows({{0, 0, 248, 255}, {8, 8, 8, 255}, {248, 248, 248, 255}, {248, 0, 0, 255}})},
        {"SixteenBitsIgnoreMasksWithoutBitFields",
         WithMasks(Make(108, 1, 1, 16, 0, Little16({0x7FFF, 0})), {0xF800, 0x07E0, 0x001F}), 1, 1,
         Rows({{248, 248, 248, 255}})},
        {"BitFields565AfterInfoHeader",
         WithMasks(Make(40, 2, 1, 16, BitFieldsCompression, Little16({0xFFFF, 0x8410})), {0xF800, 0x07E0, 0x001F}), 2,
         1, Rows({{248, 252, 248, 255}, {128, 128, 128, 255}})},
        {"BitFields565In52ByteHeader",
         WithMasks(Make(52, 1, 1, 16, BitFieldsCompression, Little16({0x07E0, 0})), {0xF800, 0x07E0, 0x001F}), 1, 1,
         Rows({{0, 252, 0, 255}})},
        {"BitFields4444KeepZerosBelowAndIgnoreAlpha",
         WithMasks(Make(56, 2, 1, 16, BitFieldsCompression, Little16({0xF0F5, 0x0A3C})),
                   {0x0F00, 0x00F0, 0x000F, 0xF000}),
         2, 1, Rows({{0, 0xF0, 0x50, 255}, {0xA0, 0x30, 0xC0, 255}})},
        {"AlphaBitFieldsAfterInfoHeader",
         WithMasks(Make(40, 1, 1, 16, AlphaBitFieldsCompression, Little16({0x1234, 0})),
                   {0x000F, 0x00F0, 0x0F00, 0xF000}),
         1, 1, Rows({{0x40, 0x30, 0x20, 255}})},
        {"TwentyFourBits", Make(40, 2, 2, 24, 0, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}), 2, 2,
         Rows({{9, 8, 7, 255}, {12, 11, 10, 255}, {3, 2, 1, 255}, {6, 5, 4, 255}})},
        {"TwentyFourBitsIn124ByteHeader", WithMasks(Make(124, 1, 1, 24, 0, {1, 2, 3, 0}), {0xFF, 0xFF00, 0xFF0000, 0}),
         1, 1, Rows({{3, 2, 1, 255}})},
        {"ThirtyTwoBitsAlphaIs255MinusX", Make(40, 3, 1, 32, 0, {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 0x40}), 3, 1,
         Rows({{3, 2, 1, 255}, {6, 5, 4, 0}, {9, 8, 7, 0xBF}})},
        {"ThirtyTwoBitFieldsIn124ByteHeader",
         WithMasks(Make(124, 2, 1, 32, BitFieldsCompression, Little32({0x80112233, 0x00FFFFFF})),
                   {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
         2, 1, Rows({{0x11, 0x22, 0x33, 255}, {255, 255, 255, 255}})},
        {"TenBitFieldsKeepTheirTopBits",
         WithMasks(Make(108, 1, 1, 32, BitFieldsCompression, Little32({0x3FF80001})),
                   {0x3FF00000, 0x000FFC00, 0x000003FF}),
         1, 1, Rows({{255, 128, 0, 255}})},
        // Runs, a delta down and right, absolute indexes with padding; what the
        // data skips stays transparent black.
        {"Rle8Compression",
         WithPalette(
             Make(40, 4, 3, 8, Rle8Compression, {3, 1, 0, 2, 0, 1, 1, 2, 0, 0, 0, 2, 1, 0, 0, 3, 0, 1, 2, 0, 0, 1}),
             Palette3, 3),
         4, 3,
         Rows({Unwritten, Entry0, Entry1, Entry2,        //
               Unwritten, Unwritten, Unwritten, Entry2,  //
               Entry1, Entry1, Entry1, Unwritten})},
        {"Rle4Compression",
         WithPalette(Make(40, 5, 2, 4, Rle4Compression, {5, 0x12, 0, 0, 0, 5, 0x30, 0x12, 0x30, 0, 0, 1}), Palette4, 4),
         5, 2,
         Rows({Entry3, Entry0, Entry1, Entry2, Entry3,  //
               Entry1, Entry2, Entry1, Entry2, Entry1})},
        {"EndOfBitmapLeavesTheRestUnwritten",
         WithPalette(Make(40, 2, 2, 8, Rle8Compression, {1, 2, 0, 1}), Palette3, 3), 2, 2,
         Rows({Unwritten, Unwritten, Entry2, Unwritten})},
    };
}

class BmpVariants : public testing::TestWithParam<BmpCase> {};

// The bytes go through a real file and the general loading path here, unlike in the robustness
// test, which calls the BMP decoder directly.
TEST_P(BmpVariants, DecodeToTheContractsRgba) {
    const BmpCase& c = GetParam();
    TempDir dir;
    const RgbaImage image = LoadBytes(dir, "variant.bmp", BuildBmp(c.Bmp));
    EXPECT_EQ(image.Width(), c.Width);
    EXPECT_EQ(image.Height(), c.Height);
    EXPECT_EQ(Pixels(image), c.Expected);
}

// The name becomes part of the test's name, so googletest needs it to be unique within the table
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, BmpVariants, testing::ValuesIn(Variants()),
                         [](const testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.Name); });

// A fault is either described by the BmpImage itself, with BreakBytes left null, or made
// afterwards by changing the finished file. The second way serves for faults such as a truncated
// file or a wrong offset. Fault is the text expected in the error.
struct BrokenBmp {
    const char* Name;
    BmpImage Bmp;
    std::function<void(std::vector<uint8_t>&)> BreakBytes;
    const char* Fault;
};

void PrintTo(const BrokenBmp& c, std::ostream* os) { *os << c.Name; }

// Overwrites four bytes with the low byte first, so 999 is written as E7 03 00 00. The position is
// not checked, and all four bytes must lie within the file.
void SetField32(std::vector<uint8_t>& file, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Two pixels of 3 bytes are padded to a row of 8, so two rows need exactly these 16 bytes. The
// file is valid until a case damages it.
const BmpImage TwentyFour = Make(40, 2, 2, 24, 0, std::vector<uint8_t>(16, 7));

// The image has four columns and a palette of three entries, so a row that writes a fifth pixel or
// an index above 2 is a fault.
BmpImage Rle8(std::vector<uint8_t> data, int32_t height = 3) {
    return WithPalette(Make(40, 4, height, 8, Rle8Compression, std::move(data)), Palette3, 3);
}

// Rows in the messages count from the top of the picture, so a bad index in the first stored row
// of a two-row file is reported as row 1. The palette overlap follows from the sizes: headers of
// 14 + 40 bytes and four entries of 4 bytes put the pixels at byte 70, but eight claimed entries
// would reach byte 86. Among the run-length faults, 2, 0 followed by three literals makes five
// pixels in a row of four, and a literal block of 4 with two bytes left runs out of data.
std::vector<BrokenBmp> Breakages() {
    return {
        {"IndexOutsidePalette", WithPalette(Make(40, 2, 2, 8, 0, {1, 9, 0, 0, 0, 0, 0, 0}), Palette4, 4), nullptr,
         "palette index 9 outside a palette of 4 entries (row 1)"},
        {"IndexOutsideOneEntry", WithPalette(Make(40, 3, 1, 1, 0, {0x20, 0, 0, 0}), {1, 2, 3, 0}, 1), nullptr,
         "palette index 1 outside a palette of 1 entry (row 0)"},
        {"RunIndexOutsidePalette", Rle8({2, 7, 0, 1}), nullptr,
         "palette index 7 outside a palette of 3 entries (row 2)"},
        {"CompressedTopDown", Rle8({0, 1}, -3), nullptr, "compressed BMP stored top-down"},
        {"PixelOffsetPastTheEnd", TwentyFour, [](std::vector<uint8_t>& f) { SetField32(f, kBmpPixelOffsetField, 999); },
         "pixel data offset 999 lies past the end of the file"},
        {"PixelOffsetInsideHeaders", TwentyFour,
         [](std::vector<uint8_t>& f) { SetField32(f, kBmpPixelOffsetField, 20); },
         "pixel data offset 20 lies inside the headers"},
        {"PixelDataCut", TwentyFour, [](std::vector<uint8_t>& f) { f.resize(f.size() - 4); },
         "pixel data extends past the end of the file"},
        {"PaletteCut", WithPalette(Make(40, 1, 1, 8, 0, {}), Palette4, 4),
         [](std::vector<uint8_t>& f) { f.resize(60); }, "palette extends past the end of the file"},
        {"PaletteOverlapsPixels", WithPalette(Make(40, 4, 4, 8, 0, std::vector<uint8_t>(16, 0)), Palette4, 8), nullptr,
         "palette of 8 entries overlaps the pixel data at byte 70"},
        {"HeaderCut", TwentyFour, [](std::vector<uint8_t>& f) { f.resize(30); },
         "header extends past the end of the file"},
        {"UnknownHeaderSize", TwentyFour, [](std::vector<uint8_t>& f) { SetField32(f, kBmpInfoHeaderAt, 64); },
         "unsupported BMP header of 64 bytes"},
        {"TwoBitsPerPixel", WithPalette(Make(40, 4, 1, 2, 0, {0, 0, 0, 0}), Palette4, 4), nullptr,
         "unsupported BMP with 2 bits per pixel"},
        {"Rle8WithFourBits", WithPalette(Make(40, 4, 1, 4, Rle8Compression, {0, 1}), Palette4, 4), nullptr,
         "RLE8 compression does not fit 4 bits per pixel"},
        {"EmbeddedJpeg", Make(40, 1, 1, 24, 4, {0, 0, 0, 0}), nullptr, "unsupported BMP compression method 4"},
        {"BitFieldsWith24Bits",
         WithMasks(Make(40, 1, 1, 24, BitFieldsCompression, {0, 0, 0, 0}), {0xFF, 0xFF00, 0xFF0000}), nullptr,
         "bit fields do not fit 24 bits per pixel"},
        {"BitFieldsCut", Make(40, 1, 1, 16, BitFieldsCompression, {}), nullptr,
         "bit fields extend past the end of the file"},
        {"SizeBeyondTheFile", TwentyFour, [](std::vector<uint8_t>& f) { SetField32(f, kBmpInfoHeaderAt + 4, 100000); },
         "pixel data extends past the end of the file"},
        {"NegativeWidth", Make(40, -2, 1, 24, 0, std::vector<uint8_t>(8, 0)), nullptr, "negative BMP width -2"},
        // Refused as PNG and JPEG refuse an image without pixels.
        {"NoColumns", Make(40, 0, 5, 24, 0, {}), nullptr, "a BMP image of 0 x 5 pixels has no pixels"},
        {"NoRows", Make(40, 5, 0, 24, 0, {}), nullptr, "a BMP image of 5 x 0 pixels has no pixels"},
        {"NoColumnsCoreHeader", Make(12, 0, 3, 24, 0, {}), nullptr, "a BMP image of 0 x 3 pixels has no pixels"},
        {"NoRowsRunLength", Rle8({0, 1}, 0), nullptr, "a BMP image of 4 x 0 pixels has no pixels"},
        {"RunPastRowEnd", Rle8({5, 1, 0, 1}), nullptr, "run-length data runs past the end of row 2"},
        {"LiteralPastRowEnd", Rle8({2, 0, 0, 3, 1, 1, 1, 0, 0, 1}), nullptr,
         "run-length data runs past the end of row 2"},
        {"DeltaPastImage", Rle8({0, 2, 5, 0, 0, 1}), nullptr, "run-length delta moves past the end of the image"},
        {"RunPastLastRow", Rle8({0, 0, 1, 1}, 1), nullptr, "run-length data runs past the end of the image"},
        {"NoEndOfBitmap", Rle8({4, 1, 0, 0}), nullptr, "run-length data ends before its end-of-bitmap mark"},
        {"LiteralCut", Rle8({0, 4, 1, 1}), nullptr, "run-length data ends before its end-of-bitmap mark"},
    };
}

class BmpFailures : public testing::TestWithParam<BrokenBmp> {};

TEST_P(BmpFailures, NameTheFileAndTheFault) {
    const BrokenBmp& c = GetParam();
    std::vector<uint8_t> file = BuildBmp(c.Bmp);
    // An empty std::function converts to false, and calling it would throw, so cases without a
    // byte change skip this step.
    if (c.BreakBytes) {
        c.BreakBytes(file);
    }
    TempDir dir;
    ExpectBytesFail(dir, "logo.bmp", file, c.Fault);
}

INSTANTIATE_TEST_SUITE_P(Faults, BmpFailures, testing::ValuesIn(Breakages()),
                         [](const testing::TestParamInfo<BrokenBmp>& info) { return std::string(info.param.Name); });

// Whatever the bytes, decoding either succeeds or fails with an Error:
// every prefix of a valid file of each kind, and each byte of the headers
// set to extreme values. Decoded from memory, since files would only slow
// it down. The top bytes of width and height are left out: a
// run-length file may rightly claim any size, and billions of pixels are a
// matter for a size limit, not for this test.
TEST(BmpRobustness, DamagedFilesFailCleanly) {
    // Swallows Error and nothing else. Another exception type escapes and fails the test, and a
    // crash ends the run. The decoded picture is not looked at, since damaged bytes may still form
    // a valid file.
    const auto decode = [](const std::vector<uint8_t>& bytes) {
        try {
            NoDecodeProgress nobody;
            FileBytes file(bytes);
            DecodeBmp("damaged.bmp", std::move(file), nobody, Limits{});
        } catch (const Error&) {
        }
    };
    for (const BmpCase& c : Variants()) {
        const std::vector<uint8_t> file = BuildBmp(c.Bmp);
        // Starts with an empty file and stops one byte short of the whole, so a cut falls once at
        // each position, including the middle of a header field or a run-length pair.
        for (std::size_t size = 0; size < file.size(); ++size) {
            decode(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
        }
        // With a 40-byte header the first 54 bytes are headers, and the remaining 16 reach into
        // masks, palette or pixels. Shorter files are covered to their end.
        for (std::size_t at = 0; at < std::min<std::size_t>(file.size(), 70); ++at) {
            // Width starts 4 bytes into the info header and height 8 bytes into it. With the low
            // byte first, their highest bytes are at 7 and 11.
            if (at == kBmpInfoHeaderAt + 7 || at == kBmpInfoHeaderAt + 11) {
                continue;
            }
            // These are the extremes of a byte read as signed or unsigned, so a field's top byte
            // can turn it negative or very large.
            for (uint8_t value : {uint8_t{0}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                // Starting from the intact file each time keeps the damage to a single byte per
                // decode.
                std::vector<uint8_t> damaged = file;
                damaged[at] = value;
                decode(damaged);
            }
        }
    }
}

}  // namespace
}  // namespace skarvo::test
