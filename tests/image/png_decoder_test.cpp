/*
 * Builds PNG files in memory and checks that decoding gives exactly the expected RGBA, or fails
 * with the expected message. MakeFixture yields samples together with pixels worked out apart from
 * the decoder, PngChunks turns the samples into a chunk list, and AssemblePng turns the list into
 * bytes. Faults in a chunk's content go in before assembly so that the checksums still fit, while
 * damaged checksums and cuts go in afterwards. Each parameterised suite runs its cases twice: once
 * against the expected result and once to compare the two image data decoders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/decoders.h"
#include "tests/image/decode_test_helpers.h"
#include "tests/support/png_chunks.h"

namespace skarvo::test {
namespace {

// The values are the colour type numbers of the PNG header. They also index TypeNames in CaseName,
// where 1 and 5 stay empty because PNG has no such types.
constexpr int Grey = 0;
constexpr int Rgb = 2;
constexpr int Palette = 3;
constexpr int GreyAlpha = 4;
constexpr int Rgba = 6;

enum class TransparencyKind { None, Key, KeyOutOfRange, PaletteAlphas };

struct PngCase {
    int ColourType;
    int BitDepth;
    bool Interlaced;
    TransparencyKind Transparency;
};

// Joins the parts into a test name: an interlaced 4-bit palette image with alphas gives
// Palette4InterlacedAlphas. Names must be unique and free of punctuation, as GoogleTest rejects
// others, so a new field of PngCase that varies must show here too.
std::string CaseName(const PngCase& c) {
    static const char* const TypeNames[] = {"Grey", "", "Rgb", "Palette", "GreyAlpha", "", "Rgba"};
    static const char* const TransparencyNames[] = {"", "Key", "KeyOutOfRange", "Alphas"};
    return std::string(TypeNames[c.ColourType]) + std::to_string(c.BitDepth) + (c.Interlaced ? "Interlaced" : "") +
           TransparencyNames[static_cast<int>(c.Transparency)];
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of PngCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const PngCase& c, std::ostream* os) { *os << CaseName(c); }

// Lists only pairs of colour type and depth that PNG allows: palettes stop at 8 bits, and the
// types with several channels start there. Each interlacing setting gives 31 cases, 62 in all.
std::vector<PngCase> AllCases() {
    std::vector<PngCase> cases;
    for (bool interlaced : {false, true}) {
        for (int depth : {1, 2, 4, 8, 16}) {
            cases.push_back({Grey, depth, interlaced, TransparencyKind::None});
            cases.push_back({Grey, depth, interlaced, TransparencyKind::Key});
            if (depth < 16) {
                cases.push_back({Grey, depth, interlaced, TransparencyKind::KeyOutOfRange});
            }
        }
        for (int depth : {8, 16}) {
            cases.push_back({GreyAlpha, depth, interlaced, TransparencyKind::None});
            cases.push_back({Rgb, depth, interlaced, TransparencyKind::None});
            cases.push_back({Rgb, depth, interlaced, TransparencyKind::Key});
            cases.push_back({Rgba, depth, interlaced, TransparencyKind::None});
        }
        cases.push_back({Rgb, 8, interlaced, TransparencyKind::KeyOutOfRange});
        for (int depth : {1, 2, 4, 8}) {
            cases.push_back({Palette, depth, interlaced, TransparencyKind::None});
            cases.push_back({Palette, depth, interlaced, TransparencyKind::PaletteAlphas});
        }
    }
    return cases;
}

// Widening by the contract: 16 bits keep the high byte, fewer than 8 bits
// scale to 0..255 (the same as bit replication).
uint8_t Widen(uint16_t sample, int depth) {
    // 0xABCD becomes 0xAB; the low byte is dropped without rounding.
    if (depth == 16) {
        return static_cast<uint8_t>(sample >> 8);
    }
    // A 4-bit 9 gives 9 * 255 / 15 = 153, or 0x99, the digit doubled. At 8 bits the divisor is 255
    // and the sample stays as it is.
    return static_cast<uint8_t>(sample * 255 / ((1 << depth) - 1));
}

struct Fixture {
    PngImage Png;
    std::vector<uint8_t> Expected;
};

// A 9 × 7 image (odd sizes reach every Adam7 pass and leave partial bytes)
// with pseudo-random samples, and its expected RGBA worked out independently.
Fixture MakeFixture(const PngCase& c) {
    Fixture f;
    PngImage& png = f.Png;
    png.width = 9;
    png.height = 7;
    png.bitDepth = c.BitDepth;
    png.colourType = c.ColourType;
    png.interlaced = c.Interlaced;
    const int channels = PngChannels(c.ColourType);
    const std::size_t pixelCount = std::size_t{png.width} * png.height;

    const uint32_t maxSample = c.BitDepth == 16 ? 0xFFFF : (1u << c.BitDepth) - 1;
    uint32_t paletteSize = 0;
    if (c.ColourType == Palette) {
        // At 8 bits the palette has just 20 entries, and the samples are drawn modulo that count,
        // so no index points past it. The tRNS failure case with 21 entries depends on this 20.
        paletteSize = c.BitDepth == 8 ? 20 : maxSample + 1;
        for (uint32_t i = 0; i < paletteSize; ++i) {
            png.palette.insert(png.palette.end(), {static_cast<uint8_t>(i * 11), static_cast<uint8_t>(200 - i * 7),
                                                   static_cast<uint8_t>(i * 37 + 5)});
        }
    }
    // Interlacing and transparency stay out of the seed, so the plain and the interlaced variant
    // of a layout start from the same samples.
    uint32_t state = 12345u + static_cast<uint32_t>(c.ColourType * 100 + c.BitDepth);
    for (std::size_t i = 0; i < pixelCount * channels; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so they are shifted away
        // before the value is cut to the sample's range.
        const uint32_t value = state >> 8;
        png.samples.push_back(static_cast<uint16_t>(c.ColourType == Palette ? value % paletteSize : value & maxSample));
    }
    const auto pixel = [&](std::size_t i) { return png.samples.begin() + static_cast<std::ptrdiff_t>(i * channels); };

    std::vector<uint16_t> key;
    if (c.Transparency == TransparencyKind::Key) {
        // Pixel 0 is the key and pixel 3 repeats it. Pixel 1 differs only in
        // its last channel's least significant bit (for 16 bits the same high
        // byte), so it must stay opaque.
        key.assign(pixel(0), pixel(0) + channels);
        std::copy(key.begin(), key.end(), pixel(3));
        // With 16 bits a key of 0x1234 leaves 0x1235 here. Both narrow to 0x12, so a decoder that
        // compared after narrowing would make pixel 1 transparent as well.
        std::copy(key.begin(), key.end(), pixel(1));
        *(pixel(1) + channels - 1) ^= 1;
    } else if (c.Transparency == TransparencyKind::KeyOutOfRange) {
        // A key one above the largest sample: libpng would mask it to 0.
        key.assign(static_cast<std::size_t>(channels), 0);
        // For 8 bits this is 256, and its low eight bits are 0. Pixel 0 is set to 0 below, so a
        // masked key would make it transparent, while the expected pixel stays opaque.
        key[0] = static_cast<uint16_t>(maxSample + 1);
        std::fill(pixel(0), pixel(0) + channels, uint16_t{0});
    }
    if (!key.empty()) {
        // tRNS holds two bytes per channel at every depth, even for 1-bit grey. Only grey and RGB
        // cases carry a key, so there are one or three values.
        png.trns = channels == 1 ? BigEndian16({key[0]}) : BigEndian16({key[0], key[1], key[2]});
    }
    if (c.Transparency == TransparencyKind::PaletteAlphas) {
        // One entry fewer than the palette: the last entry stays opaque.
        for (uint32_t i = 0; i + 1 < paletteSize; ++i) {
            // The product wraps above 255: entry 5 gets 253 and entry 6 gets 303 - 256 = 47.
            png.trns.push_back(static_cast<uint8_t>(i * 50 + 3));
        }
    }

    for (std::size_t i = 0; i < pixelCount; ++i) {
        const uint16_t* s = &*pixel(i);
        // The full samples are compared, before any widening. An out-of-range key matches none of
        // them, so it leaves every pixel opaque.
        const bool matchesKey = !key.empty() && std::equal(key.begin(), key.end(), s);
        switch (c.ColourType) {
            case Grey:
                f.Expected.insert(f.Expected.end(),
                                  {Widen(s[0], c.BitDepth), Widen(s[0], c.BitDepth), Widen(s[0], c.BitDepth),
                                   static_cast<uint8_t>(matchesKey ? 0 : 255)});
                break;
            case GreyAlpha:
                f.Expected.insert(f.Expected.end(), {Widen(s[0], c.BitDepth), Widen(s[0], c.BitDepth),
                                                     Widen(s[0], c.BitDepth), Widen(s[1], c.BitDepth)});
                break;
            case Rgb:
                f.Expected.insert(f.Expected.end(),
                                  {Widen(s[0], c.BitDepth), Widen(s[1], c.BitDepth), Widen(s[2], c.BitDepth),
                                   static_cast<uint8_t>(matchesKey ? 0 : 255)});
                break;
            case Rgba:
                f.Expected.insert(f.Expected.end(), {Widen(s[0], c.BitDepth), Widen(s[1], c.BitDepth),
                                                     Widen(s[2], c.BitDepth), Widen(s[3], c.BitDepth)});
                break;
            case Palette:
                f.Expected.insert(f.Expected.end(), png.palette.begin() + s[0] * 3, png.palette.begin() + s[0] * 3 + 3);
                // Indices past the end of tRNS are opaque; without a tRNS chunk that holds for all
                // of them.
                f.Expected.push_back(s[0] < png.trns.size() ? png.trns[s[0]] : 255);
                break;
        }
    }
    return f;
}

class PngLayouts : public testing::TestWithParam<PngCase> {};

TEST_P(PngLayouts, DecodeToTheContractsRgba) {
    const Fixture f = MakeFixture(GetParam());
    TempDir dir;
    const RgbaImage image = LoadBytes(dir, "layout.png", AssemblePng(PngChunks(f.Png)));
    EXPECT_EQ(image.Width(), 9);
    EXPECT_EQ(image.Height(), 7);
    EXPECT_EQ(Pixels(image), f.Expected);
}

TEST_P(PngLayouts, DecodeAlikeWithEitherImageDataDecoder) {
    ExpectPngDecodersAgree(AssemblePng(PngChunks(MakeFixture(GetParam()).Png)));
}

INSTANTIATE_TEST_SUITE_P(AllColourTypes, PngLayouts, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<PngCase>& info) { return CaseName(info.param); });

// The chunks that must be ignored, even when they are malformed, and the
// oddities that common decoders accept.
struct ExtraChunkCase {
    const char* Name;
    int ColourType;
    std::vector<PngChunk> Extra;  // inserted after IHDR
};

void PrintTo(const ExtraChunkCase& c, std::ostream* os) { *os << c.Name; }

class PngIgnoredChunks : public testing::TestWithParam<ExtraChunkCase> {};

TEST_P(PngIgnoredChunks, LeaveThePixelsAlone) {
    const ExtraChunkCase& c = GetParam();
    const Fixture f = MakeFixture({c.ColourType, 8, false, TransparencyKind::None});
    std::vector<PngChunk> chunks = PngChunks(f.Png);
    // Index 0 is IHDR, which must come first, so the extra chunks land ahead of any palette and
    // the image data.
    chunks.insert(chunks.begin() + 1, c.Extra.begin(), c.Extra.end());
    TempDir dir;
    EXPECT_EQ(Pixels(LoadBytes(dir, "extra.png", AssemblePng(chunks))), f.Expected);
}

// gAMA stores the value times 100000: 0x2710 is 10000.
const std::vector<uint8_t> GammaTenth = {0, 0, 0x27, 0x10};  // 0.1, which would visibly change every value

TEST_P(PngIgnoredChunks, AlikeWithEitherImageDataDecoder) {
    const ExtraChunkCase& c = GetParam();
    std::vector<PngChunk> chunks = PngChunks(MakeFixture({c.ColourType, 8, false, TransparencyKind::None}).Png);
    chunks.insert(chunks.begin() + 1, c.Extra.begin(), c.Extra.end());
    ExpectPngDecodersAgree(AssemblePng(chunks));
}

// Some chunks are malformed, such as a gAMA of two bytes instead of four or an sBIT of three for
// two channels. Others are well formed but out of place for the colour type, such as PLTE in a
// grey image. The lower-case first letter of prVt marks it as ancillary, so a decoder may skip it.
INSTANTIATE_TEST_SUITE_P(
    Chunks, PngIgnoredChunks,
    testing::Values(ExtraChunkCase{"Gamma", Rgb, {{"gAMA", GammaTenth}}},
                    ExtraChunkCase{"GammaOfZero", Rgb, {{"gAMA", {0, 0, 0, 0}}}},
                    ExtraChunkCase{"GammaTooShort", Rgb, {{"gAMA", {1, 2}}}},
                    ExtraChunkCase{"SrgbWithChromaticities",
                                   Rgb,
                                   {{"sRGB", {0}}, {"cHRM", std::vector<uint8_t>(32, 0x10)}, {"gAMA", GammaTenth}}},
                    ExtraChunkCase{"ChromaticitiesTooShort", Rgb, {{"cHRM", {1, 2, 3, 4, 5}}}},
                    ExtraChunkCase{"ProfileNotCompressed", Rgb, {{"iCCP", {'x', 0, 0, 1, 2, 3, 4, 5}}}},
                    ExtraChunkCase{"SignificantBitsInvalid", GreyAlpha, {{"sBIT", {0, 0, 0}}}},
                    ExtraChunkCase{"BackgroundOnAlpha", Rgba, {{"bKGD", BigEndian16({255, 0, 0})}}},
                    ExtraChunkCase{"BackgroundTooShort", Grey, {{"bKGD", {7}}}},
                    ExtraChunkCase{"TransparencyInRgba", Rgba, {{"tRNS", BigEndian16({1, 2, 3})}}},
                    ExtraChunkCase{"PaletteInGrey", Grey, {{"PLTE", {1, 2, 3, 4, 5, 6}}}},
                    ExtraChunkCase{"SuggestedPaletteInRgb", Rgb, {{"PLTE", {1, 2, 3}}}},
                    ExtraChunkCase{"PrivateAncillary", Rgb, {{"prVt", {1, 2, 3}}}}),
    [](const testing::TestParamInfo<ExtraChunkCase>& info) { return std::string(info.param.Name); });

// Every failure: the file is broken after building, and the message must name
// the file and the fault.
struct BrokenCase {
    const char* Name;
    int ColourType;
    // Either function may be empty, in which case the tests skip that step. Content changed here
    // still gets a matching CRC.
    std::function<void(std::vector<PngChunk>&)> BreakChunks;  // before assembling
    std::function<void(std::vector<uint8_t>&)> BreakBytes;    // after assembling
    const char* Fault;
};

// Gives the size of the list when the name is absent. InsertBefore then appends, but indexing with
// the result would run past the end, so callers that index must know the chunk exists.
std::size_t ChunkIndex(const std::vector<PngChunk>& chunks, const std::string& name) {
    return static_cast<std::size_t>(
        std::find_if(chunks.begin(), chunks.end(), [&](const PngChunk& c) { return c.name == name; }) - chunks.begin());
}

// Byte offset of the named chunk in the assembled file.
std::size_t ChunkOffset(const std::vector<uint8_t>& file, const std::string& name) {
    // The signature takes 8 bytes. After it each chunk has a 4-byte big-endian length, a 4-byte
    // name, the data and a 4-byte CRC.
    std::size_t pos = 8;
    while (pos + 8 <= file.size()) {
        const std::size_t length =
            (std::size_t{file[pos]} << 24) | (file[pos + 1] << 16) | (file[pos + 2] << 8) | file[pos + 3];
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                        file.begin() + static_cast<std::ptrdiff_t>(pos + 8)) == name) {
            return pos;
        }
        // The 12 covers length, name and CRC: IHDR at 8 with 13 data bytes puts the next chunk at
        // 33.
        pos += 12 + length;
    }
    throw std::runtime_error("no chunk " + name);
}

// The chunk is taken by value because callers pass elements of the same vector, as in the
// SecondHeader case; the copy does not depend on elements that the insert moves.
void InsertBefore(std::vector<PngChunk>& chunks, const std::string& before, PngChunk chunk) {
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(ChunkIndex(chunks, before)), std::move(chunk));
}

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

class PngFailures : public testing::TestWithParam<BrokenCase> {};

TEST_P(PngFailures, NameTheFileAndTheFault) {
    const BrokenCase& c = GetParam();
    Fixture f = MakeFixture({c.ColourType, 8, false, TransparencyKind::None});
    std::vector<PngChunk> chunks = PngChunks(f.Png);
    if (c.BreakChunks) {
        c.BreakChunks(chunks);
    }
    std::vector<uint8_t> bytes = AssemblePng(chunks);
    if (c.BreakBytes) {
        c.BreakBytes(bytes);
    }
    TempDir dir;
    ExpectBytesFail(dir, "broken.png", bytes, c.Fault);
}

TEST_P(PngFailures, AlikeWithEitherImageDataDecoder) {
    const BrokenCase& c = GetParam();
    std::vector<PngChunk> chunks = PngChunks(MakeFixture({c.ColourType, 8, false, TransparencyKind::None}).Png);
    if (c.BreakChunks) {
        c.BreakChunks(chunks);
    }
    std::vector<uint8_t> bytes = AssemblePng(chunks);
    if (c.BreakBytes) {
        c.BreakBytes(bytes);
    }
    ExpectPngDecodersAgree(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PngFailures,
    testing::Values(
        BrokenCase{"CrcErrorInImageData", Rgb, nullptr,
                   [](std::vector<uint8_t>& b) {
                       // Offset 8 skips length and name to the first data byte. The stored CRC
                       // stays, so the mismatch must be reported rather than what the damaged data
                       // leads to.
                       const std::size_t at = ChunkOffset(b, "IDAT");
                       b[at + 8] ^= 0x01;
                   },
                   "CRC error in chunk IDAT"},
        BrokenCase{"CrcErrorInText", Rgb,
                   [](std::vector<PngChunk>& c) {
                       InsertBefore(c, "IEND", {"tEXt", {'a', 0, 'b'}});
                   },
                   [](std::vector<uint8_t>& b) { b[ChunkOffset(b, "tEXt") + 10] ^= 0x80; }, "CRC error in chunk tEXt"},
        BrokenCase{"CrcErrorInIgnoredGamma", Rgb,
                   [](std::vector<PngChunk>& c) {
                       // 0x186A0 is 100000, a gamma of 1. The chunk has no effect on the pixels,
                       // yet its CRC is checked; offset 11 is its last data byte.
                       InsertBefore(c, "IDAT", {"gAMA", {0, 1, 0x86, 0xA0}});
                   },
                   [](std::vector<uint8_t>& b) { b[ChunkOffset(b, "gAMA") + 11] ^= 0x01; }, "CRC error in chunk gAMA"},
        BrokenCase{"CrcErrorInEnd", Rgb, nullptr, [](std::vector<uint8_t>& b) { b.back() ^= 0x01; },
                   "CRC error in chunk IEND"},
        BrokenCase{"SecondHeader", Rgb, [](std::vector<PngChunk>& c) { InsertBefore(c, "IDAT", c[0]); }, nullptr,
                   "second IHDR chunk"},
        BrokenCase{"UnknownCriticalBeforeData", Rgb,
                   [](std::vector<PngChunk>& c) {
                       // An upper-case first letter marks a chunk as critical, so a decoder that
                       // does not know it must not go on.
                       InsertBefore(c, "IDAT", {"XHDR", {1, 2}});
                   },
                   nullptr, "unknown critical chunk XHDR"},
        BrokenCase{"UnknownCriticalAfterData", Rgb,
                   [](std::vector<PngChunk>& c) {
                       // All image data lies before this chunk, so the fault shows only if the
                       // chunks behind the data are checked too.
                       InsertBefore(c, "IEND", {"ZEND", {}});
                   },
                   nullptr, "unknown critical chunk ZEND"},
        BrokenCase{"PaletteLengthNotTriples", Palette,
                   [](std::vector<PngChunk>& c) { c[ChunkIndex(c, "PLTE")].data.resize(10); }, nullptr,
                   "PLTE chunk length 10 is not a multiple of 3"},
        BrokenCase{"SuggestedPaletteLengthNotTriples", Rgb,
                   [](std::vector<PngChunk>& c) {
                       InsertBefore(c, "IDAT", {"PLTE", {1, 2, 3, 4}});
                   },
                   nullptr, "PLTE chunk length 4 is not a multiple of 3"},
        BrokenCase{"SecondPaletteAfterData", Palette,
                   [](std::vector<PngChunk>& c) { InsertBefore(c, "IEND", c[ChunkIndex(c, "PLTE")]); }, nullptr,
                   "duplicate in chunk PLTE"},
        BrokenCase{"SecondSuggestedPaletteAfterData", Rgb,
                   [](std::vector<PngChunk>& c) {
                       InsertBefore(c, "IDAT", {"PLTE", {1, 2, 3}});
                       InsertBefore(c, "IEND", {"PLTE", {1, 2, 3}});
                   },
                   nullptr, "duplicate in chunk PLTE"},
        BrokenCase{"MoreTransparencyThanPalette", Palette,
                   [](std::vector<PngChunk>& c) {
                       InsertBefore(c, "IDAT", {"tRNS", std::vector<uint8_t>(21, 9)});
                   },
                   nullptr, "tRNS chunk has 21 entries, more than the 20 palette entries"},
        BrokenCase{"TruncatedInImageData", Rgb, nullptr,
                   [](std::vector<uint8_t>& b) { b.resize(ChunkOffset(b, "IDAT") + 20); },
                   "file ends inside chunk IDAT"},
        BrokenCase{"TruncatedBeforeEnd", Rgb, nullptr,
                   [](std::vector<uint8_t>& b) { b.resize(ChunkOffset(b, "IEND")); },
                   "file ends before the IEND chunk"},
        BrokenCase{"DamagedCompressedData", Rgb,
                   [](std::vector<PngChunk>& c) {
                       std::vector<uint8_t>& data = c[ChunkIndex(c, "IDAT")].data;
                       // 0x7800 is 30720, which leaves 30 when divided by 31, while a zlib header
                       // must divide evenly. The CRC is computed later and fits, so the fault
                       // comes from the decompression.
                       data[0] = 0x78;
                       data[1] = 0x00;  // header check bits now wrong
                   },
                   nullptr, "in chunk IDAT"},
        BrokenCase{
            "ImageDataTooShort", Rgb,
            [](std::vector<PngChunk>& c) { c[ChunkIndex(c, "IDAT")].data = Deflate(std::vector<uint8_t>(20, 0)); },
            nullptr, "Not enough image data"},
        BrokenCase{"SizeBeyondTheImageData", Rgb,
                   [](std::vector<PngChunk>& c) {
                       // 100000 × 100000 claimed by a file of a few hundred bytes.
                       std::vector<uint8_t>& header = c[0].data;
                       header[0] = 0, header[1] = 0x01, header[2] = 0x86, header[3] = 0xA0;
                       header[4] = 0, header[5] = 0x01, header[6] = 0x86, header[7] = 0xA0;
                   },
                   nullptr, "image data too short for 100000 x 100000 pixels"},
        BrokenCase{"InvalidBitDepth", Rgb, [](std::vector<PngChunk>& c) { c[0].data[8] = 3; }, nullptr, "IHDR"},
        BrokenCase{"FirstChunkNotHeader", Rgb, [](std::vector<PngChunk>& c) { std::swap(c[0], c[1]); }, nullptr,
                   "first chunk is IDAT, not IHDR"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.Name); });

// Every cut of a file fails cleanly, wherever it falls: in a chunk header,
// in the compressed data, between chunks, before IEND.
TEST(PngRobustness, EveryTruncationFails) {
    const Fixture f = MakeFixture({Palette, 4, true, TransparencyKind::PaletteAlphas});
    std::vector<PngChunk> chunks = PngChunks(f.Png);
    // With a text chunk behind the image data, some cuts come after the last pixel and must fail
    // all the same.
    InsertBefore(chunks, "IEND", {"tEXt", {'k', 0, 'v'}});
    const std::vector<uint8_t> file = AssemblePng(chunks);
    // Starts with the empty file and stops one byte short of the whole one, which would decode.
    for (std::size_t size = 0; size < file.size(); ++size) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        NoDecodeProgress nobody;
        FileBytes cutFile(cut);
        EXPECT_THROW(DecodePng("cut.png", std::move(cutFile), nobody, Limits{}), Error) << "cut at " << size;
    }
}

}  // namespace
}  // namespace skarvo::test
