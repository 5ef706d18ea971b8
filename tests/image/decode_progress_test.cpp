/*
 * Checks what the decoders tell a DecodeProgress while they fill an image, and how they act on its
 * wish to stop. The builders at the top make small PNG, JPEG and BMP files in memory; each test
 * writes one to a temporary directory and decodes it from there. A recording listener copies the
 * reported rows at every report, and the copies are compared with the finished image afterwards.
 * Another listener asks to stop from the start. The last test compares the pixels of files above a
 * megabyte with their source.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "image/decode_progress.h"
#include "image/load_rgba_image.h"
#include "tests/image/decode_test_helpers.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/noise_files.h"
#include "tests/support/png_chunks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_jpeg.h"
#include "tests/support/test_png.h"

// A builder encodes rows while the rest of the image is still being decoded,
// and reuses their memory, trusting each decoder's reports. These tests hold
// the decoders to them.
namespace skarvo::test {
namespace {

// Keeps, at every report, a copy of the rows of the image reported final.
class RecordingProgress final : public DecodeProgress {
public:
    // Only a reference is kept, so the image must outlive the recorder and be the very one passed
    // to DecodeInto; otherwise the snapshots would come from a buffer nobody is decoding into.
    explicit RecordingProgress(const RgbaImage& image) : image_(image) {}
    void RowsDone(int32_t rows) noexcept override {
        Reports.push_back(rows);
        // The report is a count from the top, so the copy runs from row 0 up to but not including
        // that row. Copying now, not after the decoding, is what lets a later write to a reported
        // row show.
        Snapshots.emplace_back(image_.Data(), image_.Data() + image_.RowBytes() * static_cast<std::size_t>(rows));
    }

    std::vector<int32_t> Reports;
    std::vector<std::vector<uint8_t>> Snapshots;

private:
    const RgbaImage& image_;
};

constexpr int32_t Width = 21;
constexpr int32_t Height = 40;

// Eight bits a sample and PNG colour type 6, which is RGBA, so the image needs 21 × 40 × 4 = 3360
// samples.
PngImage RgbaPngImage(bool interlaced) {
    PngImage png{Width, Height, 8, 6, interlaced, {}, {}, {}};
    for (uint8_t sample : Noise(std::size_t{Width} * Height * 4, 7)) png.samples.push_back(sample);
    return png;
}

std::vector<uint8_t> RgbaPng(bool interlaced) { return AssemblePng(PngChunks(RgbaPngImage(interlaced))); }

// Bytes after the end of the stream: libdeflate leaves the image data to libpng.
std::vector<uint8_t> RgbaPngWithBytesAfterTheStream() {
    std::vector<PngChunk> chunks = PngChunks(RgbaPngImage(false));
    for (PngChunk& chunk : chunks) {
        if (chunk.name == "IDAT") chunk.data.insert(chunk.data.end(), {1, 2, 3});
    }
    return AssemblePng(chunks);
}

std::vector<uint8_t> Jpeg(int components, bool progressive) {
    JpegImage jpeg;
    jpeg.width = Width;
    jpeg.height = Height;
    jpeg.components = components;
    jpeg.samples = Noise(std::size_t{Width} * Height * static_cast<std::size_t>(components), 3);
    jpeg.progressive = progressive;
    return EncodeJpeg(jpeg);
}

std::vector<uint8_t> Bmp(bool topDown, uint32_t compression = 0) {
    BmpImage bmp;
    bmp.width = Width;
    // A negative height is how a BMP says that its first stored row is the top one.
    bmp.height = topDown ? -Height : Height;
    if (compression == 1) {  // RLE8: a run of one palette index per row
        bmp.bitCount = 8;
        bmp.compression = 1;
        bmp.palette = {0, 0, 255, 0, 0, 255, 0, 0};
        bmp.colourCount = 2;
        for (int32_t y = 0; y < Height; ++y) {
            // Each row is a run of 21 pixels of index 0 or 1, then the pair 0, 0 that ends the
            // line. Neighbouring rows differ in colour, so a misplaced row can show.
            bmp.pixels.insert(bmp.pixels.end(), {static_cast<uint8_t>(Width), static_cast<uint8_t>(y % 2), 0, 0});
        }
        // The pair 0, 1 ends the whole bitmap.
        bmp.pixels.insert(bmp.pixels.end(), {0, 1});
        return BuildBmp(bmp);
    }
    // BMP rows are padded to a multiple of four bytes: 21 × 3 = 63 becomes (63 + 3) / 4 × 4 = 64.
    // The noise fills the padding too.
    const std::size_t stride = (std::size_t{Width} * 3 + 3) / 4 * 4;
    bmp.pixels = Noise(stride * Height, 5);
    return BuildBmp(bmp);
}

struct ProgressCase {
    const char* Name;
    const char* FileName;
    std::function<std::vector<uint8_t>()> Make;
    bool RowByRow;  // rows are final as they are read, not only at the end
};

class DecodeProgressReports : public testing::TestWithParam<ProgressCase> {};

// Opens the file and allocates the image separately instead of calling LoadRgbaImage, because the
// recorder needs the image before decoding begins.
TEST_P(DecodeProgressReports, OnlyFinalRowsAndEveryRowAtTheEnd) {
    const ProgressCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(c.FileName);
    WriteFileBytes(path, c.Make());
    const std::unique_ptr<ImageFile> file = OpenImageFile(path, Limits{});
    RgbaImage image = file->AllocateImage();
    ASSERT_EQ(image.Width(), Width);
    ASSERT_EQ(image.Height(), Height);
    RecordingProgress progress(image);
    file->DecodeInto(image, progress);

    // Has to be an ASSERT: front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(progress.Reports.empty());
    EXPECT_EQ(progress.Reports.back(), image.Height());
    for (std::size_t i = 0; i < progress.Reports.size(); ++i) {
        if (i > 0) {
            // Equal counts in a row are allowed; only a count that goes down fails.
            EXPECT_GE(progress.Reports[i], progress.Reports[i - 1]);
        }
        const std::vector<uint8_t>& rows = progress.Snapshots[i];
        // Each snapshot is compared with the same leading bytes of the finished image. If row 5
        // was reported at one point and written again later, the old copy differs here.
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), image.Data()))
            << "rows reported final at report " << i << " changed later";
    }
    if (c.RowByRow) {
        EXPECT_LT(progress.Reports.front(), image.Height()) << "no row was reported before the end";
    } else {
        // A first report of the full height, with counts that never fall and a last one of the
        // full height, means that every report covers the whole image.
        EXPECT_EQ(progress.Reports.front(), image.Height()) << "a row was reported before it was final";
    }
}

// RowByRow follows from the order in which a format yields its rows. A bottom-up BMP stores the
// top row last, and an interlaced PNG returns to upper rows in later passes, so neither has a
// final top part before the end.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeProgressReports,
                         testing::Values(ProgressCase{"Png", "a.png", [] { return RgbaPng(false); }, true},
                                         ProgressCase{"PngGivenToLibpng", "a.png", RgbaPngWithBytesAfterTheStream,
                                                      true},
                                         ProgressCase{"InterlacedPng", "a.png", [] { return RgbaPng(true); }, false},
                                         ProgressCase{"BaselineJpeg", "a.jpg", [] { return Jpeg(3, false); }, true},
                                         ProgressCase{"ProgressiveJpeg", "a.jpg", [] { return Jpeg(3, true); }, true},
                                         ProgressCase{"CmykJpeg", "a.jpg", [] { return Jpeg(4, false); }, false},
                                         ProgressCase{"BottomUpBmp", "a.bmp", [] { return Bmp(false); }, false},
                                         ProgressCase{"TopDownBmp", "a.bmp", [] { return Bmp(true); }, true},
                                         ProgressCase{"RunLengthBmp", "a.bmp", [] { return Bmp(false, 1); }, false}),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.Name); });

// A decoding that fails after its first rows has reported only those, and
// throws rather than reporting the rest.
TEST(DecodeProgress, AFailureAfterTheFirstRowsReportsOnlyThose) {
    const TempDir dir;
    std::vector<PngChunk> chunks = PngChunks(RgbaPngImage(false));
    for (PngChunk& chunk : chunks) {
        // Noise hardly compresses: half the data holds about half the rows.
        if (chunk.name == "IDAT") chunk.data.resize(chunk.data.size() / 2);
    }
    const std::string path = dir.File("cut.png");
    WriteFileBytes(path, AssemblePng(chunks));
    // Opening stays outside EXPECT_THROW: the cut leaves the header whole, so the failure has to
    // come from decoding the image data.
    const std::unique_ptr<ImageFile> file = OpenImageFile(path, Limits{});
    RgbaImage image = file->AllocateImage();
    RecordingProgress progress(image);
    EXPECT_THROW(file->DecodeInto(image, progress), Error);
    ASSERT_FALSE(progress.Reports.empty()) << "the cut should fall after the first rows";
    // Reaching 40 would mean that rows missing from the file had been reported as final.
    EXPECT_LT(progress.Reports.back(), Height);
}

// A decoding whose result is no longer wanted stops at the next row rather
// than decoding the rest, and says so apart from a fault of the file.
class StopAtOnce final : public DecodeProgress {
public:
    void RowsDone(int32_t rows) noexcept override { Reported = rows; }
    // True from the first query on, so a decoder may stop before it has reported anything;
    // Reported then stays 0, which the test accepts.
    bool StopWanted() const noexcept override { return true; }

    int32_t Reported = 0;
};

class DecodingStopsWhenAsked : public testing::TestWithParam<ProgressCase> {};

TEST_P(DecodingStopsWhenAsked, AfterOneRow) {
    const ProgressCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.File(c.FileName);
    WriteFileBytes(path, c.Make());
    StopAtOnce progress;
    // The exception type matters: a fault of the file thrown as another type fails here. RowByRow
    // is not consulted in this test.
    EXPECT_THROW(LoadRgbaImage(path, progress, Limits{}), DecodingStopped);
    // For the bottom-up BMP, which reports only at the end, a decoder that ignored the request
    // would leave 40 here.
    EXPECT_LE(progress.Reported, 1) << "rows were decoded after the stop was asked for";
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodingStopsWhenAsked,
                         testing::Values(ProgressCase{"Png", "a.png", [] { return RgbaPng(false); }, true},
                                         ProgressCase{"BaselineJpeg", "a.jpg", [] { return Jpeg(3, false); }, true},
                                         ProgressCase{"BottomUpBmp", "a.bmp", [] { return Bmp(false); }, false},
                                         ProgressCase{"TopDownBmp", "a.bmp", [] { return Bmp(true); }, true}),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.Name); });

// Files from a megabyte on give their memory back while they are decoded;
// nothing may be read from it after that. (JPEG: with its decoder's tests.)
TEST(DecodeProgress, LargeFilesDecodeWhole) {
    const TempDir dir;
    constexpr int32_t side = 640;
    const std::vector<uint8_t> noise = Noise(std::size_t{side} * side * 4, 11);
    const RgbaImage source = MakeImage(side, side, noise);

    const std::string pngPath = dir.File("large.png");
    WriteRgbaPng(pngPath, source);
    // The raw pixels take 640 × 640 × 4 = 1638400 bytes, but the PNG's size depends on
    // compression, so it is checked to be above 1048576.
    ASSERT_GT(ReadFileBytes(pngPath).size(), std::size_t{1} << 20);
    EXPECT_EQ(Pixels(LoadRgbaImage(pngPath, Limits{})), noise);

    BmpImage bmp;
    bmp.width = side;
    // Stored top-down, so the pixels can be appended in the order of the noise.
    bmp.height = -side;
    bmp.bitCount = 32;
    for (std::size_t i = 0; i < noise.size(); i += 4) {
        // BMP stores blue, green, red; the noise is in RGBA order, hence the swap. The fourth byte
        // is written as 0, so the noise's alpha is lost and the comparison below leaves it out.
        bmp.pixels.insert(bmp.pixels.end(), {noise[i + 2], noise[i + 1], noise[i], 0});
    }
    const std::string bmpPath = dir.File("large.bmp");
    WriteFileBytes(bmpPath, BuildBmp(bmp));
    const std::vector<uint8_t> decoded = Pixels(LoadRgbaImage(bmpPath, Limits{}));
    for (std::size_t i = 0; i < noise.size(); i += 4) {
        ASSERT_TRUE(decoded[i] == noise[i] && decoded[i + 1] == noise[i + 1] && decoded[i + 2] == noise[i + 2])
            << "pixel " << i / 4;
    }
}

}  // namespace
}  // namespace skarvo::test
