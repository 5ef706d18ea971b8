/*
 * Gives the same PNG bytes to two image data decoders and compares the outcomes, whether pixels or
 * failure; one large file is compared with its own samples instead. FilteredPng makes the input:
 * Samples gives rows of bytes, Filter encodes them with filter types the test picks, and the
 * deflated result replaces the image data that PngChunks made. The fault cases then change the
 * chunk list or the compressed stream, and AssemblePng comes last so that the checksums fit. The
 * final tests leave files aside and compare vector versions of the unfilter and RGB expansion
 * functions with the portable ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/png_decoder.h"
#include "image/png_unfilter.h"
#include "tests/image/decode_test_helpers.h"
#include "tests/support/noise_files.h"
#include "tests/support/png_chunks.h"

// The image data of 8-bit PNGs goes through libdeflate and our own
// unfiltering; libpng, which decodes everything else, is the reference.
namespace skarvo::test {
namespace {

// With p = a + b - c the distances from p to a, b and c reduce to these terms. Ties go to a, then
// b, and encoder and decoder must agree on that order. For a = 10, b = 20, c = 12 they are 8, 2
// and 6, so b is chosen.
int PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows of samples, each filtered with filterOf(row) as an encoder would.
std::vector<uint8_t> Filter(const std::vector<uint8_t>& samples, std::size_t rowBytes, int bpp,
                            const std::function<uint8_t(std::size_t)>& filterOf) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> zeros(rowBytes, 0);
    // The row size must be above zero and divide the sample count: zero would keep the loop
    // running, and a partial last row would be read past its end.
    for (std::size_t y = 0; y * rowBytes < samples.size(); ++y) {
        const uint8_t* row = samples.data() + y * rowBytes;
        const uint8_t* up = y == 0 ? zeros.data() : row - rowBytes;
        const uint8_t filter = filterOf(y);
        out.push_back(filter);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The first pixel of a row has no left neighbour, so its a and c are 0.
            const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
            const int c = i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
            // The position is the PNG filter type: none, left, up, average, Paeth. Predictions
            // come from the unfiltered samples, as a decoder has restored those by then. The
            // average is taken in int, so 200 and 100 give 150 without wrapping.
            const int predictions[] = {0, a, up[i], (a + up[i]) / 2, PaethPredictor(a, up[i], c)};
            // The difference wraps modulo 256: 5 - 10 is stored as 251, and adding 10 brings back
            // 5.
            out.push_back(static_cast<uint8_t>(row[i] - predictions[filter % 5]));
        }
    }
    return out;
}

// Samples of smooth runs and noise, so that every branch of Paeth is taken.
std::vector<uint8_t> Samples(std::size_t count, uint32_t seed) {
    std::vector<uint8_t> samples = Noise(count, seed);
    for (std::size_t i = 0; i < count; ++i) {
        // Of every three blocks of seven bytes the first is smooth: bytes 0 to 6, then 21 to 27,
        // where the value moves up by one each five bytes.
        if ((i / 7) % 3 == 0) samples[i] = static_cast<uint8_t>(i / 5);
    }
    return samples;
}

struct Layout {
    int ColourType;
    int Channels;
};

// At 8 bits the channel count is also the bytes per pixel that Filter needs. Tests pick entries by
// position, RGB at 1 and RGBA at 4, so the order matters.
const Layout Layouts[] = {{0, 1}, {2, 3}, {3, 1}, {4, 2}, {6, 4}};

std::vector<PngChunk> FilteredPng(const Layout& layout, uint32_t width, uint32_t height,
                                  const std::function<uint8_t(std::size_t)>& filterOf) {
    const std::size_t rowBytes = std::size_t{width} * static_cast<std::size_t>(layout.Channels);
    PngImage png{width, height, 8, layout.ColourType, false, std::vector<uint16_t>(rowBytes * height, 0), {}, {}};
    if (layout.ColourType == 3) {
        png.palette = Noise(600, 5);  // 200 entries: the higher indices lie past the palette
    }
    std::vector<PngChunk> chunks = PngChunks(png);
    // The key cases further down rebuild these samples from the same count and seed to find a
    // colour that occurs, so a change here has to be made there too.
    const std::vector<uint8_t> samples = Samples(rowBytes * height, width * 31 + height);
    // Counts on a single image data chunk directly before IEND, which is last.
    chunks[chunks.size() - 2].data = Deflate(Filter(samples, rowBytes, layout.Channels, filterOf));
    return chunks;
}

TEST(PngImageData, EveryFilterOnEveryLayoutAndWidthAsLibpng) {
    for (const Layout& layout : Layouts) {
        for (const uint32_t width : {1u, 2u, 3u, 5u, 16u, 17u, 67u}) {
            for (int filter = 0; filter <= 5; ++filter) {
                SCOPED_TRACE("colour type " + std::to_string(layout.ColourType) + ", width " + std::to_string(width) +
                             ", filter " + (filter == 5 ? std::string("mixed") : std::to_string(filter)));
                // The mixed setting gives rows 0 to 8 the types 1, 4, 2, 0, 3, 1, 4, 2, 0, so all
                // five occur and no row repeats the type above it.
                const auto filterOf = [filter](std::size_t y) {
                    return static_cast<uint8_t>(filter == 5 ? (y * 3 + 1) % 5 : filter);
                };
                const std::vector<uint8_t> bytes = AssemblePng(FilteredPng(layout, width, 9, filterOf));
                const PngOutcome ours = DecodePngWith(PngImageDataDecoder::Libdeflate, bytes);
                // Without this, two equal failures would pass as agreement.
                ASSERT_TRUE(ours.Decoded) << ours.Failure;
                EXPECT_EQ(ours, DecodePngWith(PngImageDataDecoder::Libpng, bytes));
            }
        }
    }
}

// Damaged and unusual image data, decoded alike by both.
struct DataCase {
    const char* Name;
    int ColourType;
    std::function<void(std::vector<PngChunk>&)> Change;
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.Name; }

// Returns the first image data chunk, and the reference holds only until chunks are added or
// removed.
std::vector<uint8_t>& ImageData(std::vector<PngChunk>& chunks) {
    for (PngChunk& chunk : chunks) {
        if (chunk.name == "IDAT") return chunk.data;
    }
    throw std::runtime_error("no IDAT");
}

std::vector<PngChunk>::iterator FindChunk(std::vector<PngChunk>& chunks, const std::string& name) {
    for (auto it = chunks.begin(); it != chunks.end(); ++it) {
        if (it->name == name) return it;
    }
    throw std::runtime_error("no " + name);
}

// Replaces the image data with the raw filtered rows, changed by change, deflated anew.
std::function<void(std::vector<PngChunk>&)> WithRaw(std::size_t rowBytes,
                                                    std::function<void(std::vector<uint8_t>&)> change) {
    // Captured by value, since the function outlives this call. The result fits only RGB images of
    // nine rows, because three bytes per pixel and nine rows are fixed here.
    return [rowBytes, change](std::vector<PngChunk>& chunks) {
        std::vector<uint8_t> raw =
            Filter(Samples(rowBytes * 9, 77), rowBytes, 3, [](std::size_t y) { return static_cast<uint8_t>(y % 5); });
        change(raw);
        ImageData(chunks) = Deflate(raw);
    };
}

class PngImageDataFaults : public testing::TestWithParam<DataCase> {};

TEST_P(PngImageDataFaults, AsLibpng) {
    std::vector<PngChunk> chunks = FilteredPng(Layouts[1], 11, 9, [](std::size_t y) { return y % 5; });
    for (const Layout& layout : Layouts) {
        if (layout.ColourType == GetParam().ColourType) {
            chunks = FilteredPng(layout, 11, 9, [](std::size_t y) { return static_cast<uint8_t>(y % 5); });
        }
    }
    GetParam().Change(chunks);
    ExpectPngDecodersAgree(AssemblePng(chunks));
}

// The header edits change single IHDR bytes: 11 is the filter method, 12 the interlace method and
// 3 the low byte of the width. The width is 11, so clearing that byte alone makes it zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngImageDataFaults,
    testing::Values(
        DataCase{"SplitIntoChunks", 6,
                 [](std::vector<PngChunk>& c) {
                     const std::vector<uint8_t> data = ImageData(c);
                     const auto at = FindChunk(c, "IDAT");
                     const std::size_t third = data.size() / 3;
                     *at = {"IDAT", {data.begin(), data.begin() + static_cast<std::ptrdiff_t>(third)}};
                     c.insert(at + 1, {{"IDAT", {}},
                                       {"IDAT", {data.begin() + static_cast<std::ptrdiff_t>(third), data.end()}}});
                 }},
        DataCase{"SecondRunNotRead", 6,
                 [](std::vector<PngChunk>& c) {
                     const std::vector<uint8_t> data = ImageData(c);
                     const auto at = FindChunk(c, "IDAT");
                     *at = {"IDAT", {data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2)}};
                     c.insert(at + 1,
                              {{"tEXt", {'a', 0, 'b'}},
                               {"IDAT", {data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2), data.end()}}});
                 }},
        DataCase{"ExtraRunAfterTheImage", 6,
                 [](std::vector<PngChunk>& c) {
                     const auto at = FindChunk(c, "IDAT");
                     c.insert(at + 1, {{"tEXt", {'a', 0, 'b'}}, {"IDAT", {1, 2, 3}}});
                 }},
        DataCase{"NoImageData", 6, [](std::vector<PngChunk>& c) { c.erase(FindChunk(c, "IDAT")); }},
        DataCase{"EmptyPalette", 3, [](std::vector<PngChunk>& c) { FindChunk(c, "PLTE")->data.clear(); }},
        DataCase{"NoPalette", 3, [](std::vector<PngChunk>& c) { c.erase(FindChunk(c, "PLTE")); }},
        DataCase{"SecondPalette", 3,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "PLTE"), {"PLTE", {1, 2, 3}});
                 }},
        DataCase{"PaletteAfterTheImageData", 3,
                 [](std::vector<PngChunk>& c) {
                     const PngChunk palette = *FindChunk(c, "PLTE");
                     c.erase(FindChunk(c, "PLTE"));
                     c.insert(FindChunk(c, "IEND"), palette);
                 }},
        DataCase{"PaletteAlphas", 3,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IDAT"), {"tRNS", Noise(150, 9)});
                 }},
        DataCase{"TwoTransparencyChunks", 3,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IDAT"), {{"tRNS", Noise(10, 9)}, {"tRNS", Noise(20, 3)}});
                 }},
        DataCase{"TransparencyAfterTheImageData", 3,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IEND"), {"tRNS", Noise(10, 9)});
                 }},
        DataCase{"EmptyTransparency", 3,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IDAT"), {"tRNS", {}});
                 }},
        DataCase{"SuggestedPaletteEmpty", 2,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IDAT"), {"PLTE", {}});
                 }},
        DataCase{"GreyKeyTooShort", 0,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IDAT"), {"tRNS", {7}});
                 }},
        DataCase{"GreyKey", 0,
                 [](std::vector<PngChunk>& c) {
                     // These are the samples of FilteredPng for an 11 × 9 grey image, so the key
                     // matches at least pixel 3.
                     const std::vector<uint8_t> samples = Samples(11 * 9, 11 * 31 + 9);
                     c.insert(FindChunk(c, "IDAT"), {"tRNS", BigEndian16({samples[3]})});
                 }},
        DataCase{"RgbKey", 2,
                 [](std::vector<PngChunk>& c) {
                     const std::vector<uint8_t> samples = Samples(33 * 9, 11 * 31 + 9);
                     c.insert(FindChunk(c, "IDAT"), {"tRNS", BigEndian16({samples[0], samples[1], samples[2]})});
                 }},
        DataCase{"RgbKeyTooLong", 2,
                 [](std::vector<PngChunk>& c) {
                     c.insert(FindChunk(c, "IDAT"), {"tRNS", BigEndian16({1, 2, 3, 4})});
                 }},
        DataCase{"HeaderTooLong", 6, [](std::vector<PngChunk>& c) { c[0].data.push_back(0); }},
        DataCase{"UnknownFilterMethod", 6, [](std::vector<PngChunk>& c) { c[0].data[11] = 1; }},
        DataCase{"UnknownInterlaceMethod", 6, [](std::vector<PngChunk>& c) { c[0].data[12] = 2; }},
        DataCase{"ZeroWidth", 6, [](std::vector<PngChunk>& c) { c[0].data[3] = 0; }}),
    [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.Name); });

// libdeflate takes only a sound stream of exactly the image's rows; libpng
// decodes any other, and decides whether it passes.
struct StreamCase {
    const char* Name;
    std::function<void(std::vector<PngChunk>&)> Change;
    // Expected of both decoders, so that agreeing on the wrong outcome fails too.
    bool Decodes;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.Name; }

// Splits the image data into three chunks.
void SplitImageData(std::vector<PngChunk>& chunks) {
    const std::vector<uint8_t> data = ImageData(chunks);
    const auto at = FindChunk(chunks, "IDAT");
    const auto third = static_cast<std::ptrdiff_t>(data.size() / 3);
    *at = {"IDAT", {data.begin(), data.begin() + third}};
    chunks.insert(at + 1, {{"IDAT", {data.begin() + third, data.begin() + 2 * third}},
                           {"IDAT", {data.begin() + 2 * third, data.end()}}});
}

void Damage(std::vector<uint8_t>& data) {
    // Spares the 2-byte zlib header and the 4-byte checksum at the end, so the damage lies in the
    // deflate data. With fewer than 4 bytes the subtraction would wrap around, so the stream must
    // be longer.
    for (std::size_t i = 2; i < data.size() - 4; i += 3) data[i] ^= 0x5A;
}

// Rewrites the zlib header to declare a window of the given size.
void DeclareWindow(std::vector<uint8_t>& stream, unsigned bytes) {
    // Eight bits, or 256 bytes, is the smallest window a zlib header can declare; other sizes
    // round up to a power of two.
    unsigned bits = 8;
    while ((1u << bits) < bytes) ++bits;
    stream[0] = static_cast<uint8_t>((bits - 8) << 4 | 8);
    // Makes the two bytes, read as one big-endian number, a multiple of 31 as zlib demands. A
    // window of 256 gives 0x08 and 31 - 2048 % 31 = 29, and 0x081D is 2077 = 67 * 31. Results stay
    // within five bits, so the dictionary flag stays clear.
    stream[1] = static_cast<uint8_t>(31 - stream[0] * 256 % 31);
}

class PngImageDataStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(PngImageDataStreams, PassOrFailAlikeWithEitherDecoder) {
    std::vector<PngChunk> chunks =
        FilteredPng(Layouts[1], 11, 9, [](std::size_t y) { return static_cast<uint8_t>(y % 5); });
    GetParam().Change(chunks);
    const std::vector<uint8_t> bytes = AssemblePng(chunks);
    const PngOutcome ours = DecodePngWith(PngImageDataDecoder::Libdeflate, bytes);
    const PngOutcome libpng = DecodePngWith(PngImageDataDecoder::Libpng, bytes);
    EXPECT_EQ(ours.Decoded, GetParam().Decodes) << ours;
    EXPECT_EQ(libpng.Decoded, GetParam().Decodes) << libpng;
    EXPECT_EQ(ours, libpng);
}

// A raw row is 34 bytes, the filter type and 33 samples. Adding or dropping 34 bytes is thus one
// whole row, and 34 * 4 is the filter byte of row 4, where 5 is one past the last type.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngImageDataStreams,
    testing::Values(
        StreamCase{"RowsAfterTheImage", WithRaw(33, [](std::vector<uint8_t>& raw) { raw.resize(raw.size() + 34, 0); }),
                   true},
        StreamCase{"BytesAfterTheStream",
                   [](std::vector<PngChunk>& c) {
                       ImageData(c).insert(ImageData(c).end(), {1, 2, 3});
                   },
                   true},
        StreamCase{"WrongChecksum", [](std::vector<PngChunk>& c) { ImageData(c).back() ^= 1; }, false},
        StreamCase{"DamagedStream", [](std::vector<PngChunk>& c) { Damage(ImageData(c)); }, false},
        StreamCase{"DamagedStreamInThreeChunks",
                   [](std::vector<PngChunk>& c) {
                       // The damage has to come first: after the split ImageData reaches only the
                       // first piece.
                       Damage(ImageData(c));
                       SplitImageData(c);
                   },
                   false},
        StreamCase{"DistanceBeyondTheDeclaredWindow",
                   [](std::vector<PngChunk>& c) {
                       WithRaw(33, [](std::vector<uint8_t>& raw) {
                           // The raw data is 9 * 34 = 306 bytes, so the last row starts at 272 and
                           // can be coded as a match with row 0.
                           std::copy(raw.begin(), raw.begin() + 34, raw.end() - 34);  // 272 bytes back
                       })(c);
                       // The header is edited last because the call above deflates anew and would
                       // overwrite an earlier edit. In the next case the declared 512 exceeds the
                       // whole 306 bytes, so no distance can reach too far.
                       DeclareWindow(ImageData(c), 256);
                   },
                   false},
        StreamCase{"DeclaredWindowHoldsTheImage", [](std::vector<PngChunk>& c) { DeclareWindow(ImageData(c), 512); },
                   true},
        StreamCase{"PresetDictionary", [](std::vector<PngChunk>& c) { ImageData(c)[1] = 0xBC; }, false},
        StreamCase{"StreamCutInTheRows", [](std::vector<PngChunk>& c) { ImageData(c).resize(ImageData(c).size() / 2); },
                   false},
        StreamCase{"StreamCutBeforeItsChecksum",
                   [](std::vector<PngChunk>& c) { ImageData(c).resize(ImageData(c).size() - 4); }, false},
        StreamCase{"OneRowShort", WithRaw(33, [](std::vector<uint8_t>& raw) { raw.resize(raw.size() - 34); }), false},
        StreamCase{"BadFilterType", WithRaw(33, [](std::vector<uint8_t>& raw) { raw[34 * 4] = 5; }), false}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.Name); });

// A file from a megabyte on is mapped, and its pages go back as the chunks
// are joined; libpng, given the stream after that, still reads it whole.
TEST(PngImageData, LargeMappedFileGivenToLibpngDecodesWhole) {
    constexpr uint32_t width = 1024;
    constexpr uint32_t height = 512;
    const std::vector<uint8_t> samples = Noise(std::size_t{width} * height * 4, 21);
    std::vector<PngChunk> chunks = FilteredPng(Layouts[4], width, height, [](std::size_t) { return uint8_t{0}; });
    std::vector<uint8_t> raw;
    // The surplus row, a copy of row 0 through the modulo, makes the stream longer than the image,
    // so libdeflate does not take it and libpng has to.
    for (std::size_t y = 0; y <= height; ++y) {  // one row more than the image has
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + static_cast<std::ptrdiff_t>((y % height) * width * 4),
                   samples.begin() + static_cast<std::ptrdiff_t>((y % height + 1) * width * 4));
    }
    const std::vector<uint8_t> data = Deflate(raw);
    // The erase returns the position of IEND, and each insert's result plus one is again IEND, so
    // the pieces line up in order even when the vector reallocates.
    auto at = chunks.erase(FindChunk(chunks, "IDAT"));
    for (std::size_t done = 0; done < data.size(); done += 65536) {
        const auto end = data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), done + 65536));
        at = chunks.insert(at, {"IDAT", {data.begin() + static_cast<std::ptrdiff_t>(done), end}}) + 1;
    }
    const std::vector<uint8_t> bytes = AssemblePng(chunks);
    // A smaller file might not be mapped, and the test would pass without covering that path.
    ASSERT_GT(bytes.size(), std::size_t{2} << 20);
    const TempDir dir;
    EXPECT_EQ(Pixels(LoadBytes(dir, "large.png", bytes)), samples);
}

// The seed files of the PNG fuzz target, the odd ones among them.
TEST(PngImageData, FuzzSeedsAsLibpng) {
    const std::filesystem::path folder = std::filesystem::path(SKARVO_SOURCE_DIR) / "fuzz" / "corpus" / "png";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        ExpectPngDecodersAgree(ReadFileBytes(entry.path().string()));
        ++files;
    }
    EXPECT_GT(files, 5);
}

// Each vector version against the portable one, on rows of every filter and
// of widths around the vector sizes, with the padding the decoder gives them.
TEST(PngUnfilter, EveryVersionAsThePortableOne) {
    for (int bpp = 1; bpp <= 4; ++bpp) {
        const std::vector<UnfilterVersion> versions = UnfilterVersions(bpp);
        for (const std::size_t pixels : {1u, 2u, 5u, 8u, 11u, 16u, 33u, 100u}) {
            const std::size_t bytes = pixels * static_cast<std::size_t>(bpp);
            const std::vector<uint8_t> prior = [&] {
                std::vector<uint8_t> row = Samples(bytes + UnfilterPadding, static_cast<uint32_t>(pixels));
                return row;
            }();
            const std::vector<uint8_t> filtered =
                Noise(bytes + UnfilterPadding, static_cast<uint32_t>(bpp * 1000 + pixels));
            for (uint8_t filter = 0; filter <= PngFilterPaeth; ++filter) {
                std::vector<uint8_t> expected(bytes + UnfilterPadding, 0);
                // The first entry serves as the reference, so it must be the portable version.
                versions.front().Unfilter(filter, filtered.data(), expected.data(), prior.data(), bytes);
                for (const UnfilterVersion& version : versions) {
                    std::vector<uint8_t> out(bytes + UnfilterPadding, 0);
                    version.Unfilter(filter, filtered.data(), out.data(), prior.data(), bytes);
                    // Versions may leave different bytes in the padding, so it is cut off before
                    // comparing.
                    out.resize(bytes);
                    EXPECT_EQ(out, std::vector<uint8_t>(expected.begin(),
                                                        expected.begin() + static_cast<std::ptrdiff_t>(bytes)))
                        << version.Name << ", " << bpp << " bytes per pixel, " << pixels << " pixels, filter "
                        << int{filter};
                }
            }
        }
    }
}

TEST(PngUnfilter, VectorVersionsOnThisProcessor) {
#if defined(__x86_64__)
    EXPECT_GE(UnfilterVersions(4).size(), 2u) << "SSE2 is part of every x86-64";
    EXPECT_EQ(UnfilterVersions(1).size(), 1u);
#endif
    // The source has padding behind its 13 pixels, but the outputs hold exactly 52 bytes, so
    // neither version may write past the last pixel. Thirteen is no multiple of 4, 8 or 16, which
    // leaves pixels over after whole vector steps.
    std::vector<uint8_t> rgb = Noise(3 * 13 + UnfilterPadding, 4);
    std::vector<uint8_t> expected(4 * 13), out(4 * 13);
    ExpandRgbPortable(rgb.data(), expected.data(), 13);
    ChooseExpandRgb()(rgb.data(), out.data(), 13);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace skarvo::test
