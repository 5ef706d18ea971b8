#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "image/decoders.h"
#include "tests/image/decode_test_helpers.h"
#include "tests/support/test_jpeg.h"

namespace skarvo::test {
namespace {

// A texture with edges and noise, so that the inverse DCT and the chroma
// upsampling both show in the decoded values.
JpegImage Textured(int components) {
    JpegImage image;
    image.width = 37;
    image.height = 23;
    image.components = components;
    uint32_t state = 99;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < components; ++c) {
                state = state * 1103515245u + 12345u;
                const int edge = ((x / 5 + y / 3 + c) % 2) * 120;
                image.samples.push_back(static_cast<uint8_t>(
                    std::clamp(20 + x * 3 + c * 40 + edge + static_cast<int>((state >> 16) % 40), 0, 255)));
            }
        }
    }
    return image;
}

// The same file decoded by libjpeg's API directly, with the given settings,
// and turned into RGBA by the contract's rules.
std::vector<uint8_t> ReferenceRgba(const std::vector<uint8_t>& file, J_DCT_METHOD dct, bool fancyUpsampling) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = dct;
    cinfo.do_fancy_upsampling = fancyUpsampling ? TRUE : FALSE;
    cinfo.do_block_smoothing = FALSE;
    const int components = cinfo.num_components;
    cinfo.out_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(static_cast<std::size_t>(cinfo.output_width) * components);
    std::vector<uint8_t> rgba;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        for (std::size_t x = 0; x < cinfo.output_width; ++x) {
            const uint8_t* s = &row[x * components];
            if (components == 1) {
                rgba.insert(rgba.end(), {s[0], s[0], s[0], 255});
            } else if (components == 3) {
                rgba.insert(rgba.end(), {s[0], s[1], s[2], 255});
            } else {
                int k = std::min({s[0], s[1], s[2]});
                if (k + s[3] > 255) {
                    k = 255 - s[3];
                }
                rgba.insert(rgba.end(), {static_cast<uint8_t>(s[0] - k), static_cast<uint8_t>(s[1] - k),
                                         static_cast<uint8_t>(s[2] - k), 255});
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rgba;
}

struct JpegCase {
    const char* Name;
    int Components;
    bool Progressive;
    bool ChromaHalved;
    bool StoreAsYcck;
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.Name; }

class JpegKinds : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, MatchLibjpegWithFastDctAndSmoothUpsampling) {
    const JpegCase& c = GetParam();
    JpegImage source = Textured(c.Components);
    source.progressive = c.Progressive;
    source.chromaHalved = c.ChromaHalved;
    source.storeAsYcck = c.StoreAsYcck;
    const std::vector<uint8_t> file = EncodeJpeg(source);
    TempDir dir;
    const RgbaImage image = LoadBytes(dir, "photo.jpg", file);
    EXPECT_EQ(image.Width(), 37);
    EXPECT_EQ(image.Height(), 23);
    EXPECT_EQ(Pixels(image), ReferenceRgba(file, JDCT_IFAST, true));
}

// A file from a megabyte on gives its memory back as it is decoded: what
// libjpeg reads must still be there.
TEST(JpegDecoding, LargeFileMatchesLibjpeg) {
    JpegImage source;
    source.width = 640;
    source.height = 640;
    source.quality = 100;
    source.chromaHalved = false;
    uint32_t state = 5;
    for (int i = 0; i < source.width * source.height * 3; ++i) {
        state = state * 1103515245u + 12345u;
        source.samples.push_back(static_cast<uint8_t>(state >> 16));
    }
    const std::vector<uint8_t> file = EncodeJpeg(source);
    ASSERT_GT(file.size(), std::size_t{1} << 20);
    TempDir dir;
    EXPECT_EQ(Pixels(LoadBytes(dir, "large.jpg", file)), ReferenceRgba(file, JDCT_IFAST, true));
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegKinds,
                         testing::Values(JpegCase{"Grey", 1, false, false, false},
                                         JpegCase{"Colour420", 3, false, true, false},
                                         JpegCase{"Colour444", 3, false, false, false},
                                         JpegCase{"ProgressiveColour420", 3, true, true, false},
                                         JpegCase{"ProgressiveGrey", 1, true, false, false},
                                         JpegCase{"Cmyk", 4, false, false, false},
                                         JpegCase{"Ycck", 4, false, false, true}),
                         [](const testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.Name); });

// Guards the test above: for this fixture the other inverse DCTs and plain
// upsampling give other values, so matching the reference means the
// decoder really uses the fast DCT with smooth upsampling.
TEST(JpegSettings, FixtureTellsTheSettingsApart) {
    const std::vector<uint8_t> file = EncodeJpeg(Textured(3));
    const std::vector<uint8_t> expected = ReferenceRgba(file, JDCT_IFAST, true);
    EXPECT_NE(ReferenceRgba(file, JDCT_ISLOW, true), expected);
    EXPECT_NE(ReferenceRgba(file, JDCT_FLOAT, true), expected);
    EXPECT_NE(ReferenceRgba(file, JDCT_IFAST, false), expected);
}

// Flat 8 × 8 blocks at quality 100 come back exactly, so the four-channel
// formula can be checked by hand: k = min(c0, c1, c2), lowered to 255 − c3
// when k + c3 > 255; R, G, B = c0 − k, c1 − k, c2 − k.
TEST(JpegFourChannels, FollowTheContractsFormula) {
    JpegImage source;
    source.width = 24;
    source.height = 8;
    source.components = 4;
    source.quality = 100;
    const uint8_t blocks[3][4] = {{200, 100, 50, 30}, {250, 240, 230, 100}, {10, 20, 30, 255}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            source.samples.insert(source.samples.end(), blocks[x / 8], blocks[x / 8] + 4);
        }
    }
    TempDir dir;
    const RgbaImage image = LoadBytes(dir, "print.jpg", EncodeJpeg(source));
    const std::vector<uint8_t> pixels = Pixels(image);
    const std::vector<uint8_t> expected[3] = {{150, 50, 0, 255}, {95, 85, 75, 255}, {10, 20, 30, 255}};
    for (int block = 0; block < 3; ++block) {
        const std::size_t at = static_cast<std::size_t>(block) * 8 * 4 + 24 * 4 * 5;
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                       pixels.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                  expected[block])
            << "block " << block;
    }
}

constexpr std::array<uint8_t, 2> BaselineFrame = {0xFF, 0xC0};

TEST(JpegFailures, NameTheFileAndTheFault) {
    TempDir dir;
    const std::vector<uint8_t> file = EncodeJpeg(Textured(3));

    // libjpeg only warns here and pads with grey; the decoder must fail.
    ExpectBytesFail(dir, "cut.jpg", std::vector<uint8_t>(file.begin(), file.begin() + file.size() / 2),
                    "Premature end of JPEG file");

    std::vector<uint8_t> progressive;
    {
        JpegImage source = Textured(3);
        source.progressive = true;
        progressive = EncodeJpeg(source);
    }
    ExpectBytesFail(dir, "cut-progressive.jpg",
                    std::vector<uint8_t>(progressive.begin(), progressive.begin() + progressive.size() * 2 / 3),
                    "Premature end of JPEG file");

    // An end-of-image marker in the middle of the entropy-coded data.
    std::vector<uint8_t> interrupted = file;
    interrupted.resize(file.size() / 2);
    interrupted.insert(interrupted.end(), {0xFF, 0xD9});
    ExpectBytesFail(dir, "interrupted.jpg", interrupted, "premature end of data segment");

    // A frame header turned into one of a lossless process.
    std::vector<uint8_t> lossless = file;
    const auto frame = std::search(lossless.begin(), lossless.end(), BaselineFrame.begin(), BaselineFrame.end());
    ASSERT_NE(frame, lossless.end());
    frame[1] = 0xC3;
    ExpectBytesFail(dir, "lossless.jpg", lossless, "Unsupported JPEG process");

    // A frame header that claims 60000 × 60000 pixels for a file of a few
    // kilobytes is refused before anything that size is allocated.
    std::vector<uint8_t> huge = file;
    const auto header = std::search(huge.begin(), huge.end(), BaselineFrame.begin(), BaselineFrame.end());
    ASSERT_NE(header, huge.end());
    header[5] = 0xEA, header[6] = 0x60, header[7] = 0xEA, header[8] = 0x60;
    ExpectBytesFail(dir, "huge.jpg", huge, "image data too short for 60000 x 60000 pixels");

    ExpectBytesFail(dir, "signature-only.jpg", {0xFF, 0xD8, 0xFF}, "Premature end of JPEG file");
}

// The entropy-coded data of the first scan: from just past its header to the next marker.
std::pair<std::size_t, std::size_t> FirstScanData(const std::vector<uint8_t>& file) {
    constexpr std::array<uint8_t, 2> scanStart = {0xFF, 0xDA};
    const auto header = std::search(file.begin(), file.end(), scanStart.begin(), scanStart.end());
    if (header == file.end()) return {0, 0};
    std::size_t pos = static_cast<std::size_t>(header - file.begin()) + 2;
    const std::size_t begin = pos + (std::size_t{file[pos]} << 8 | file[pos + 1]);
    pos = begin;
    while (pos + 1 < file.size() && !(file[pos] == 0xFF && file[pos + 1] != 0x00)) ++pos;
    return {begin, pos};
}

// libjpeg only warns of entropy-coded data it finds corrupt and decodes on
// with garbage; the file fails in libjpeg's words.
TEST(JpegFailures, CorruptScanDataFails) {
    TempDir dir;
    for (bool progressive : {false, true}) {
        JpegImage source = Textured(3);
        source.width = 160;
        source.height = 120;
        source.samples.resize(std::size_t{160} * 120 * 3);
        for (std::size_t i = 0; i < source.samples.size(); ++i) {
            source.samples[i] = static_cast<uint8_t>((i * 7919) >> 3);
        }
        source.progressive = progressive;
        std::vector<uint8_t> file = EncodeJpeg(source);
        const auto [begin, end] = FirstScanData(file);
        ASSERT_GT(end - begin, 200u);
        const std::size_t middle = begin + (end - begin) / 2;
        std::fill(file.begin() + static_cast<std::ptrdiff_t>(middle),
                  file.begin() + static_cast<std::ptrdiff_t>(middle + 32), 0);
        ExpectBytesFail(dir, progressive ? "zeroed-progressive.jpg" : "zeroed.jpg", file, "Corrupt JPEG data");
    }
}

// Every cut before the end-of-image marker fails cleanly, for sequential
// and progressive files alike. A file that lacks only that marker has all
// its pixels and may decode.
TEST(JpegRobustness, EveryTruncationFails) {
    for (bool progressive : {false, true}) {
        JpegImage source = Textured(3);
        source.progressive = progressive;
        const std::vector<uint8_t> file = EncodeJpeg(source);
        for (std::size_t size = 0; size + 2 < file.size(); ++size) {
            const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            NoDecodeProgress nobody;
            FileBytes cutFile(cut);
            EXPECT_THROW(DecodeJpeg("cut.jpg", std::move(cutFile), nobody, Limits{}), Error)
                << "cut at " << size << (progressive ? " (progressive)" : "");
        }
    }
}

TEST(JpegRobustness, AFileMissingOnlyItsEndMarkerDecodesWhole) {
    for (bool progressive : {false, true}) {
        JpegImage source = Textured(3);
        source.progressive = progressive;
        const std::vector<uint8_t> file = EncodeJpeg(source);
        ASSERT_EQ(file[file.size() - 2], 0xFF);
        ASSERT_EQ(file[file.size() - 1], 0xD9);
        NoDecodeProgress nobody;
        FileBytes whole(file);
        FileBytes withoutEnd{std::span(file).first(file.size() - 2)};
        const RgbaImage expected = DecodeJpeg("whole.jpg", std::move(whole), nobody, Limits{});
        const RgbaImage decoded = DecodeJpeg("no-end.jpg", std::move(withoutEnd), nobody, Limits{});
        ASSERT_EQ(decoded.Width(), expected.Width());
        ASSERT_EQ(decoded.Height(), expected.Height());
        EXPECT_TRUE(std::equal(decoded.Data(), decoded.Data() + decoded.ByteCount(), expected.Data()))
            << (progressive ? "progressive" : "baseline");
    }
}

// Fill bytes 0xFF before a marker, as some cameras write them, are no
// fault: libjpeg passes over them without a word, and so does the decoder.
TEST(JpegRobustness, FillBytesBeforeAMarkerDecodeAsWithout) {
    for (bool progressive : {false, true}) {
        JpegImage source = Textured(3);
        source.progressive = progressive;
        const std::vector<uint8_t> file = EncodeJpeg(source);
        std::vector<uint8_t> padded = file;
        padded.insert(padded.end() - 2, 5, 0xFF);  // before the end marker
        const auto [begin, end] = FirstScanData(padded);
        padded.insert(padded.begin() + static_cast<std::ptrdiff_t>(end), 3, 0xFF);  // after the first scan
        constexpr std::array<uint8_t, 2> scanStart = {0xFF, 0xDA};
        const auto header = std::search(padded.begin(), padded.end(), scanStart.begin(), scanStart.end());
        padded.insert(header, 4, 0xFF);  // before the first scan's header
        NoDecodeProgress nobody;
        FileBytes plainFile(file);
        FileBytes paddedFile(padded);
        const RgbaImage expected = DecodeJpeg("plain.jpg", std::move(plainFile), nobody, Limits{});
        const RgbaImage decoded = DecodeJpeg("padded.jpg", std::move(paddedFile), nobody, Limits{});
        ASSERT_EQ(decoded.ByteCount(), expected.ByteCount());
        EXPECT_TRUE(std::equal(decoded.Data(), decoded.Data() + decoded.ByteCount(), expected.Data()))
            << (progressive ? "progressive" : "baseline");
    }
}

// Found by fuzz_jpeg: a progressive or arithmetic-coded frame that claims a
// huge size got its whole-image coefficients allocated and cleared by libjpeg
// before the size was checked. JPEGMEM caps libjpeg's buffers meanwhile, so
// that a decoder with the fault fails at once with its own message instead of
// clearing gigabytes.
TEST(JpegRobustness, LyingProgressiveSizeIsRefusedBeforeLibjpegAllocates) {
    struct LibjpegMemoryCap {
        LibjpegMemoryCap() { setenv("JPEGMEM", "64M", 1); }
        ~LibjpegMemoryCap() { unsetenv("JPEGMEM"); }
    } cap;
    JpegImage source = Textured(3);
    source.progressive = true;
    std::vector<uint8_t> file = EncodeJpeg(source);
    constexpr std::array<uint8_t, 2> progressiveFrame = {0xFF, 0xC2};
    const auto header = std::search(file.begin(), file.end(), progressiveFrame.begin(), progressiveFrame.end());
    ASSERT_NE(header, file.end());
    header[5] = 0xFF, header[6] = 0xDC, header[7] = 0xFF, header[8] = 0xDC;  // 65500 x 65500
    TempDir dir;
    ExpectBytesFail(dir, "huge-progressive.jpg", file, "image data too short for 65500 x 65500 pixels");
}

}  // namespace
}  // namespace skarvo::test
