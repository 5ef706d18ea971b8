/*
 * Converts small images with one thread and with a second thread beside the decoder, and requires
 * the same bytes, the same error text and no output after a failure. SmallLimits lowers the
 * thresholds so that images of 64 x 64 pixels are enough for the second thread. SecondThreadRan
 * confirms that it really took part, without which equal bytes would prove little. Blocks and
 * Convert make the sprites to compare, Blocks straight through a BlockBuilder and Convert through
 * ConvertFile and the file it writes. Content, InputFiles and PaletteBmp make the inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "conversion/block_builder.h"
#include "conversion/sprite_builder.h"
#include "conversion/sprite_layout.h"
#include "image/load_rgba_image.h"
#include "job/conversion_job.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/png_chunks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_jpeg.h"
#include "tests/support/test_png.h"

// A large image is built into a sprite on a second thread while it is still
// being decoded. Every byte must be what the one-thread conversion writes.
namespace skarvo::test {
namespace {

constexpr int32_t Side = 64;

// Small enough that these images take the second thread, handing it every
// row as a band of its own; from PlaceAheadBytes on, it starts before the
// first row.
Limits SmallLimits(std::size_t placeAheadBytes = std::size_t{1} << 40) {
    Limits limits;
    limits.MinPixelsForTwoThreads = 16;
    // A row of 64 RGBA pixels takes 256 bytes, over 64, so one row already fills a band.
    limits.BandBytes = 64;
    // The default of 2^40 bytes is far above the images here, so the early start stays off; 0 is
    // reached by every image and turns it on.
    limits.MinBytesToPlaceAhead = placeAheadBytes;
    return limits;
}

// Whether building the file's blocks beside its decoder took the second thread.
bool SecondThreadRan(const std::string& path, bool secondThread, const Limits& limits) {
    const std::unique_ptr<ImageFile> file = OpenImageFile(path, limits);
    RgbaImage image = file->AllocateImage();
    // The builder works on the image's memory while DecodeInto fills it, so the image is declared
    // first and outlives the builder.
    BlockBuilder builder(PlanSpriteLayout(image.Width(), image.Height(), {}), image,
                         secondThread ? SecondThread::Own : SecondThread::None, nullptr, true, limits);
    file->DecodeInto(image, builder);
    builder.Finish();
    return builder.SecondThreadRan();
}

// The blocks of the file, compressed, built with the given helper.
Sprite Blocks(const std::string& path, SecondThread helper, SpareThreads* spare,
              const ConversionSettings& settings = {}) {
    const Limits limits = SmallLimits();
    const std::unique_ptr<ImageFile> file = OpenImageFile(path, limits);
    RgbaImage image = file->AllocateImage();
    const SpriteLayout layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
    Sprite sprite;
    std::optional<RleStream> patternBegun;
    {
        // The builder has a scope of its own because the image it works on is moved away right
        // after. Finish hands over the sprite, and then the pattern compression that the builder
        // may have begun is taken, for ShadowAndCompress to take up.
        BlockBuilder builder(layout, image, helper, spare, true, limits);
        file->DecodeInto(image, builder);
        sprite = builder.Finish();
        patternBegun = builder.TakePatternCompression();
    }
    ShadowAndCompress(sprite, {}, std::move(image), std::move(patternBegun));
    return sprite;
}

// Only the first length bytes belong to the block; the buffer may be larger, so it is not compared
// as a whole.
std::vector<uint8_t> Bytes(const ByteBuffer& block, int32_t length) { return {block.data(), block.data() + length}; }

void Convert(const std::string& input, const ConversionSettings& settings, ConversionThreads threads,
             const Limits& limits = SmallLimits()) {
    ConvertFile(input, settings, {.Threads = threads}, limits);
}

// Opaque runs, transparent areas and a band of noise, so that blocks
// compress, and one image that does not compress at all.
std::vector<uint8_t> Content(bool noise) {
    std::vector<uint8_t> rgba;
    uint32_t state = 17;
    for (int32_t y = 0; y < Side; ++y) {
        for (int32_t x = 0; x < Side; ++x) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
            // numbers on each run. The byte is taken from bits 16 to 23, as the lowest bits of
            // such a generator repeat after a few steps.
            state = state * 1103515245u + 12345u;
            const auto random = static_cast<uint8_t>(state >> 16);
            if (noise) {
                rgba.insert(rgba.end(), {random, static_cast<uint8_t>(random * 7), static_cast<uint8_t>(x + y),
                                         static_cast<uint8_t>(random ^ y)});
            } else if (y % 8 < 3) {
                // Rows 0 to 2 of each 8, so 24 of the 64 rows are transparent from end to end.
                rgba.insert(rgba.end(), {0, 0, 0, 0});
            } else if (x > 37 && x < 42) {
                rgba.insert(rgba.end(), {random, random, 80, 255});
            } else {
                // Red changes every 4 pixels, which gives runs of equal pixels: x from 20 to 23
                // gives 5 * 16 = 80. The largest values, 15 * 16 = 240 and 63 * 4 = 252, fit a
                // byte. The first 12 columns are half transparent, so that the alpha mask has
                // middle values.
                rgba.insert(rgba.end(), {static_cast<uint8_t>(x / 4 * 16), static_cast<uint8_t>(y * 4), 200,
                                         static_cast<uint8_t>(x < 12 ? 128 : 255)});
            }
        }
    }
    return rgba;
}

struct InputFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
    // A decoder that reports rows only once all are final leaves nothing to overlap.
    bool SecondThread = true;
};

std::vector<InputFile> InputFiles(const TempDir& dir) {
    std::vector<InputFile> files;
    for (const bool noise : {false, true}) {
        const std::vector<uint8_t> rgba = Content(noise);
        const std::string name = noise ? "noise" : "sprite";
        WriteRgbaPng(dir.File(name + ".png"), MakeImage(Side, Side, rgba));
        files.push_back({name + ".png", ReadFileBytes(dir.File(name + ".png"))});
        if (noise) continue;

        // Bit depth 8 and colour type 6 are RGBA. An interlaced PNG comes in passes over the whole
        // picture, and the last pass still fills in every second row, so the rows do not become
        // final one after the other from the top: hence false below.
        PngImage interlaced{Side, Side, 8, 6, true, {}, {}, {}};
        interlaced.samples.assign(rgba.begin(), rgba.end());
        files.push_back({"interlaced.png", AssemblePng(PngChunks(interlaced)), false});

        JpegImage jpeg;
        jpeg.width = Side;
        jpeg.height = Side;
        BmpImage topDown;
        topDown.width = Side;
        // A negative height means that a BMP stores its top row first, so rows become final from
        // the top; with the positive height below, the top row comes last.
        topDown.height = -Side;
        topDown.bitCount = 24;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            jpeg.samples.insert(jpeg.samples.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
            // BMP stores blue first. Alpha is dropped, and 64 * 3 = 192 bytes is a multiple of 4,
            // so the rows need no padding.
            topDown.pixels.insert(topDown.pixels.end(), {rgba[i + 2], rgba[i + 1], rgba[i]});
        }
        files.push_back({"photo.jpg", EncodeJpeg(jpeg)});
        files.push_back({"top-down.bmp", BuildBmp(topDown)});
        BmpImage bottomUp = topDown;
        bottomUp.height = Side;
        files.push_back({"bottom-up.bmp", BuildBmp(bottomUp), false});
    }
    return files;
}

// One way to convert. A case that leaves Dither out keeps it at nullopt, which is a setting apart
// from DitherKind::None.
struct SettingsCase {
    const char* Name;
    ColourMode Colour;
    MaskType Mask;
    bool Rle;
    bool Shadow;
    bool Binary;
    // A dither carries its state from band to band.
    std::optional<DitherKind> Dither = std::nullopt;
};

TEST(BlockBuilder, TwoThreadsWriteTheSameBytesAsOne) {
    const TempDir dir;
    const std::vector<InputFile> files = InputFiles(dir);
    const SettingsCase cases[] = {
        {"mode 16, alpha", ColourMode::Mode16, MaskType::Alpha, true, false, true},
        {"mode 32, alpha", ColourMode::Mode32, MaskType::Alpha, true, false, true},
        {"mode 64, alpha", ColourMode::Mode64, MaskType::Alpha, true, false, true},
        {"mode 32, bitmask", ColourMode::Mode32, MaskType::Bitmask, true, false, true},
        {"mode 64, bitmask", ColourMode::Mode64, MaskType::Bitmask, true, false, true},
        {"mode 16, solid", ColourMode::Mode16, MaskType::Solid, true, false, true},
        {"mode 32, alpha, shadow", ColourMode::Mode32, MaskType::Alpha, true, true, true},
        {"mode 32, no RLE", ColourMode::Mode32, MaskType::Alpha, false, false, true},
        {"mode 32, assembler", ColourMode::Mode32, MaskType::Alpha, true, false, false},
        {"mode 16, diffusion", ColourMode::Mode16, MaskType::Alpha, true, false, true, DitherKind::Diffusion},
        {"mode 32, diffusion, shadow", ColourMode::Mode32, MaskType::Alpha, true, true, true, DitherKind::Diffusion},
        {"mode 16, ordered, bitmask", ColourMode::Mode16, MaskType::Bitmask, true, false, true, DitherKind::Ordered},
        {"mode 32, nearest, no RLE", ColourMode::Mode32, MaskType::Solid, false, false, true, DitherKind::None},
    };
    for (const InputFile& file : files) {
        const std::string input = dir.File(file.Name);
        WriteFileBytes(input, file.Bytes);
        // Without a second thread at work, the comparison below would be one thread against
        // itself, so the builder is asked first, once with the thread and once without.
        EXPECT_EQ(SecondThreadRan(input, true, SmallLimits()), file.SecondThread) << file.Name;
        EXPECT_FALSE(SecondThreadRan(input, false, SmallLimits())) << file.Name;
        for (const SettingsCase& c : cases) {
            SCOPED_TRACE(file.Name + ", " + c.Name);
            ConversionSettings settings;
            settings.ColourChoice = c.Colour;
            settings.MaskChoice = c.Mask;
            settings.RLECompression = c.Rle;
            settings.ShadowEnabled = c.Shadow;
            settings.BinaryOutput = c.Binary;
            settings.Dither = c.Dither;
            const std::string output = OutputPathFor(input, settings);
            Convert(input, settings, ConversionThreads::One);
            // Both conversions write to the same path, so the first result is read before the
            // second replaces it.
            const std::vector<uint8_t> expected = ReadFileBytes(output);
            Convert(input, settings, ConversionThreads::Two);
            ASSERT_EQ(ReadFileBytes(output), expected);
        }
    }
}

// A batch's thread with no file left builds a file's blocks as its own
// second thread would; whether it comes before decoding has ended or not,
// the bytes are the one-thread bytes.
TEST(BlockBuilder, ASpareThreadBuildsTheSameBytes) {
    const TempDir dir;
    SpareThreads spare;
    std::jthread lender([&] { spare.Lend(); });
    for (const InputFile& file : InputFiles(dir)) {
        SCOPED_TRACE(file.Name);
        const std::string input = dir.File(file.Name);
        WriteFileBytes(input, file.Bytes);
        ConversionSettings dithered;
        dithered.ColourChoice = ColourMode::Mode16;
        dithered.Dither = DitherKind::Diffusion;
        for (const ConversionSettings& settings : {ConversionSettings(), dithered}) {
            const Sprite alone = Blocks(input, SecondThread::None, nullptr, settings);
            const Sprite lent = Blocks(input, SecondThread::Spare, &spare, settings);
            EXPECT_EQ(Bytes(lent.Pattern, lent.Layout.PatternLength), Bytes(alone.Pattern, alone.Layout.PatternLength));
            EXPECT_EQ(Bytes(lent.Mask, lent.Layout.MaskLength), Bytes(alone.Mask, alone.Layout.MaskLength));
        }
    }
    // Lend has to return before the lender's destructor can join it, so the lending is ended here.
    // The EXPECTs above do not leave the test when they fail, so this line is still reached.
    spare.Close();
}

// A top-down 8-bit BMP of 64 x 64 pixels with a palette of 4 entries;
// badRow, when inside the image, holds an index outside the palette.
std::vector<uint8_t> PaletteBmp(int32_t badRow) {
    constexpr int32_t bmpSide = 64;
    BmpImage bmp;
    bmp.width = bmpSide;
    bmp.height = -bmpSide;
    bmp.bitCount = 8;
    bmp.colourCount = 4;
    bmp.palette = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    for (int32_t y = 0; y < bmpSide; ++y) {
        // Runs of 4 equal pixels that shift by one index per row: x 9, y 3 gives (2 + 3) % 4 = 1.
        // A bad row is filled with 9, while the valid indices are 0 to 3; a badRow of -1 matches
        // no row.
        for (int32_t x = 0; x < bmpSide; ++x)
            bmp.pixels.push_back(static_cast<uint8_t>(y == badRow ? 9 : (x / 4 + y) % 4));
    }
    return BuildBmp(bmp);
}

// A failure after the second thread has started stops and joins it; the
// error is the one-thread error and no output appears.
TEST(BlockBuilder, FailuresMatchOneThreadAndLeaveNoOutput) {
    const TempDir dir;
    const std::vector<InputFile> files = InputFiles(dir);
    std::vector<uint8_t> cut = files.front().Bytes;
    // The first two thirds keep the start of the PNG, so the file opens and the failure comes
    // later, in the image data.
    cut.resize(cut.size() * 2 / 3);
    const std::string cutPath = dir.File("cut.png");
    WriteFileBytes(cutPath, cut);
    const std::string goodPath = dir.File("good.png");
    WriteFileBytes(goodPath, files.front().Bytes);
    const std::string badIndexPath = dir.File("bad-index.bmp");
    // Rows 0 to 49 are good and each is a band, so the second thread can be at work when the
    // decoder meets row 50.
    WriteFileBytes(badIndexPath, PaletteBmp(50));

    // The same file without the bad row takes the second thread.
    const std::string goodBmpPath = dir.File("good-index.bmp");
    WriteFileBytes(goodBmpPath, PaletteBmp(-1));
    ASSERT_TRUE(SecondThreadRan(goodBmpPath, true, SmallLimits()));

    ConversionSettings shadowWithBitmask;
    shadowWithBitmask.ShadowEnabled = true;
    shadowWithBitmask.MaskChoice = MaskType::Bitmask;
    const struct {
        const char* Name;
        std::string Input;
        ConversionSettings Settings;
        std::string Reason;
    } cases[] = {
        {"image data cut short", cutPath, {}, ""},
        {"palette index out of range at row 50",
         badIndexPath,
         {},
         "palette index 9 outside a palette of 4 entries (row 50)"},
        {"shadow without the alpha mask", goodPath, shadowWithBitmask, "the shadow needs the alpha mask"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Gives the text of the error, or, when the conversion succeeds, a text that fails the
        // prefix check below. An exception of another type is not caught and fails the test.
        const auto message = [&](ConversionThreads threads) {
            try {
                Convert(c.Input, c.Settings, threads);
            } catch (const Error& error) {
                return std::string(error.what());
            }
            return std::string("no error");
        };
        const std::string expected = message(ConversionThreads::One);
        // rfind from position 0 looks at the start alone, so this asks whether the message begins
        // with the input's path.
        EXPECT_EQ(expected.rfind(c.Input + ": ", 0), 0u) << expected;
        EXPECT_NE(expected.find(c.Reason), std::string::npos) << expected;
        EXPECT_EQ(message(ConversionThreads::Two), expected);
        EXPECT_FALSE(std::filesystem::exists(OutputPathFor(c.Input, c.Settings)));
    }
}

// From a size of image memory on, the second thread starts before the first
// row and puts that memory in place while the decoder writes it. It still
// builds the one-thread bytes, waits through a decoder whose rows are all
// final only at its end, and is stopped by a failure.
TEST(BlockBuilder, ALargeImagesSecondThreadStartsBeforeTheFirstRow) {
    constexpr int32_t side = 96;
    // With a threshold of 0 any image counts as large, so 96 * 96 * 4 = 36864 bytes are enough.
    const Limits placeAhead = SmallLimits(0);
    const TempDir dir;
    std::vector<uint8_t> rgba;
    rgba.reserve(std::size_t{side} * side * 4);
    uint32_t state = 5;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            state = state * 1103515245u + 12345u;
            const auto noise = static_cast<uint8_t>(x > 40 && x < 50 ? state >> 16 : 0);
            // Rows 0 to 3 of each 30 are transparent, and noise fills the blue of columns 41 to
            // 49, so the blocks have long runs beside parts that hardly compress.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), noise,
                                     static_cast<uint8_t>(y % 30 < 4 ? 0 : 255)});
        }
    }
    const std::string plainPath = dir.File("large.png");
    WriteRgbaPng(plainPath, MakeImage(side, side, rgba));
    PngImage interlaced{side, side, 8, 6, true, {}, {}, {}};
    interlaced.samples.assign(rgba.begin(), rgba.end());
    const std::string interlacedPath = dir.File("large-interlaced.png");
    WriteFileBytes(interlacedPath, AssemblePng(PngChunks(interlaced)));

    ConversionSettings assembler;
    assembler.BinaryOutput = false;
    for (const std::string& input : {plainPath, interlacedPath}) {
        SCOPED_TRACE(input);
        // True for the interlaced file as well, unlike in InputFiles: the thread is started before
        // a row is reported, so it does not depend on when rows become final.
        EXPECT_TRUE(SecondThreadRan(input, true, placeAhead));
        for (const ConversionSettings& settings : {ConversionSettings{}, assembler}) {
            const std::string output = OutputPathFor(input, settings);
            Convert(input, settings, ConversionThreads::One, placeAhead);
            const std::vector<uint8_t> expected = ReadFileBytes(output);
            Convert(input, settings, ConversionThreads::Two, placeAhead);
            ASSERT_EQ(ReadFileBytes(output), expected);
        }
    }

    std::vector<uint8_t> cut = ReadFileBytes(plainPath);
    // Half of the file is gone, so the decoder fails after the second thread was started; the
    // failure has to end that thread too, or the conversion could not return.
    cut.resize(cut.size() / 2);
    const std::string cutPath = dir.File("large-cut.png");
    WriteFileBytes(cutPath, cut);
    const auto message = [&](ConversionThreads threads) {
        try {
            Convert(cutPath, {}, threads, placeAhead);
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string expected = message(ConversionThreads::One);
    EXPECT_EQ(expected.rfind(cutPath + ": ", 0), 0u) << expected;
    EXPECT_EQ(message(ConversionThreads::Two), expected);
    EXPECT_FALSE(std::filesystem::exists(OutputPathFor(cutPath, {})));
}

}  // namespace
}  // namespace skarvo::test
