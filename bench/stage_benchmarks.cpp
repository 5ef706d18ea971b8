// Each stage of a conversion on its own, and ConvertFile end to end, on
// generated photo-like and sprite-like images of three sizes. items_per_second
// counts pixels; bytes_per_second counts the bytes that the stage produces
// (decoded pixels, blocks, written file) or, for CompressRLE and AddShadow, the
// block it works on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_images.h"
#include "bench/child_process.h"
#include "conversion/drop_shadow.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/rle_compression.h"
#include "conversion/sprite.h"
#include "conversion/sprite_builder.h"
#include "image/load_rgba_image.h"
#include "job/conversion_job.h"
#include "output/save_rgba_png.h"
#include "output/sprite_asm_writer.h"
#include "output/sprite_binary_writer.h"

namespace skarvo::bench {
namespace {

// Each side is four times the one before, so the pixel count grows sixteenfold: 65,536, then
// 1,048,576, then 16,777,216. With the two contents, each registered stage gets six rows.
constexpr int32_t Sides[] = {256, 1024, 4096};
constexpr Content Contents[] = {Content::Photo, Content::Sprite};

// Counts what the writers produce and keeps none of it, so that only their own work is timed.
class DiscardSink final : public ByteSink {
public:
    // Touching the pointer through DoNotOptimize keeps the compiler from dropping the work that
    // produced the data. The count adds up over all calls, so one sink must serve one file only.
    void WriteAll(const uint8_t* data, std::size_t size) override {
        benchmark::DoNotOptimize(data);
        bytes_ += size;
    }
    std::size_t Bytes() const { return bytes_; }

private:
    std::size_t bytes_ = 0;
};

// The generated images and their files, made on first use, so that a
// filtered run makes only what it measures.
class Fixtures {
public:
    explicit Fixtures(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The reference stays valid while later images are added, because std::map never moves its
    // elements. An image is kept until the Fixtures object ends. A run that uses all six holds
    // about 136.5 MiB of pixels, at four bytes a pixel.
    const RgbaImage& Image(Content content, int32_t side) {
        // On a miss try_emplace puts an empty image in the map, which the next line fills; on a
        // hit nothing is generated again.
        auto [it, added] = images_.try_emplace({content, side});
        if (added) it->second = MakeBenchImage(content, side);
        return it->second;
    }
    // The file on disk is its own cache: only the first call encodes it, and the decoder and
    // ConvertFile benchmarks then read the same PNG.
    std::string PngPath(Content content, int32_t side) {
        const std::string path = FileName(content, side, "png");
        if (!std::filesystem::exists(path)) SaveRgbaPng(path, Image(content, side));
        return path;
    }
    std::string JpegPath(Content content, int32_t side) {
        const std::string path = FileName(content, side, "jpg");
        if (!std::filesystem::exists(path)) WriteFileBytes(path, EncodeJpeg(Image(content, side)));
        return path;
    }

private:
    // Content, side and extension all go into the name, since a fixture is looked up by its file
    // name alone and two that shared one would be taken for each other.
    std::string FileName(Content content, int32_t side, const char* extension) const {
        return (folder_ / (std::string(ContentName(content)) + "-" + std::to_string(side) + "." + extension)).string();
    }

    std::filesystem::path folder_;
    std::map<std::pair<Content, int32_t>, RgbaImage> images_;
};

// Gives BuildSprite an image of its own to consume, so that the fixture keeps its pixels for the
// benchmarks that follow.
RgbaImage CopyOf(const RgbaImage& image) {
    RgbaImage copy(image.Width(), image.Height());
    std::memcpy(copy.Data(), image.Data(), image.ByteCount());
    return copy;
}

ConversionSettings Settings(ColourMode mode, MaskType mask) {
    ConversionSettings settings;
    settings.ColourChoice = mode;
    settings.MaskChoice = mask;
    return settings;
}

// Blocks as ConvertFile builds them, before the shadow and compression.
struct Blocks {
    SpriteLayout Layout;
    std::vector<uint8_t> Pattern;
    std::vector<uint8_t> Mask;
};

// The layout comes first, as it decides how large the blocks are. The bytes are then copied into
// vectors, so the result does not depend on the sprite, which ends with this function.
Blocks BuildBlocks(const RgbaImage& image, const ConversionSettings& settings) {
    Sprite sprite = AllocateSprite(PlanSpriteLayout(image.Width(), image.Height(), settings));
    BuildPatternAndMask(image.View(), sprite.Pattern, sprite.Mask, sprite.Layout);
    return {sprite.Layout, {sprite.Pattern.begin(), sprite.Pattern.end()}, {sprite.Mask.begin(), sprite.Mask.end()}};
}

// One side is widened before the multiplication, so the product is computed in 64 bits and cannot
// overflow for any 32-bit sides.
int64_t Pixels(const RgbaImage& image) { return int64_t{image.Width()} * image.Height(); }

std::string Name(std::string_view stage, Content content, int32_t side) {
    return std::string(stage) + "/" + std::string(ContentName(content)) + "/" + std::to_string(side);
}

// The fixture file is made only when the benchmark runs, so a filter stays quick.
void RegisterDecoder(const std::string& name, std::function<std::string()> makeFile) {
    // The lambda runs long after this function has returned, so it holds makeFile by value. The
    // library may call it several times while it settles the iteration count; the file is made
    // outside the timed loop and found ready on later calls.
    benchmark::RegisterBenchmark(name.c_str(), [makeFile](benchmark::State& state) {
        const std::string path = makeFile();
        int64_t pixels = 0;
        for (auto _ : state) {
            const RgbaImage image = LoadRgbaImage(path, Limits{});
            // The size is known only once the image is decoded, so it is taken inside the loop and
            // used for the totals after it.
            pixels = Pixels(image);
            benchmark::DoNotOptimize(image.Data());
        }
        state.SetItemsProcessed(state.iterations() * pixels);
        // Decoded pixels are RGBA, four bytes each, whatever the size of the file.
        state.SetBytesProcessed(state.iterations() * pixels * 4);
    })->Unit(benchmark::kMillisecond);
}

void RegisterDecoders(Fixtures& fixtures, Content content, int32_t side) {
    RegisterDecoder(Name("PngDecode", content, side),
                    [&fixtures, content, side] { return fixtures.PngPath(content, side); });
    RegisterDecoder(Name("JpegDecode", content, side),
                    [&fixtures, content, side] { return fixtures.JpegPath(content, side); });
}

void RegisterBuild(Fixtures& fixtures, Content content, int32_t side) {
    struct Variant {
        const char* Name;
        ColourMode Mode;
        MaskType Mask;
    };
    // One choice varies at a time: the three modes share the alpha mask, and the three masks share
    // Mode 32. The mode32-alpha row is the common point of both comparisons.
    constexpr Variant variants[] = {{"BuildPatternAndMask/mode16-alpha", ColourMode::Mode16, MaskType::Alpha},
                                    {"BuildPatternAndMask/mode32-alpha", ColourMode::Mode32, MaskType::Alpha},
                                    {"BuildPatternAndMask/mode64-alpha", ColourMode::Mode64, MaskType::Alpha},
                                    {"BuildPatternAndMask/mode32-bitmask", ColourMode::Mode32, MaskType::Bitmask},
                                    {"BuildPatternAndMask/mode32-solid", ColourMode::Mode32, MaskType::Solid}};
    for (const Variant& variant : variants) {
        benchmark::RegisterBenchmark(Name(variant.Name, content, side).c_str(), [&fixtures, content, side,
                                                                                 variant](benchmark::State& state) {
            const RgbaImage& image = fixtures.Image(content, side);
            // Built once before timing to get the layout and vectors of the right length. The loop
            // then overwrites the same memory, so no allocation is timed.
            Blocks blocks = BuildBlocks(image, Settings(variant.Mode, variant.Mask));
            for (auto _ : state) {
                BuildPatternAndMask(image.View(), blocks.Pattern, blocks.Mask, blocks.Layout);
                // Makes the compiler treat the written blocks as read, so that it cannot leave out
                // the stores.
                benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations() * Pixels(image));
            state.SetBytesProcessed(state.iterations() *
                                    (int64_t{blocks.Layout.PatternLength} + blocks.Layout.MaskLength));
        })->Unit(benchmark::kMillisecond);
    }
}

void RegisterShadowAndCompression(Fixtures& fixtures, Content content, int32_t side) {
    benchmark::RegisterBenchmark(Name("AddShadow", content, side).c_str(), [&fixtures, content,
                                                                            side](benchmark::State& state) {
        ConversionSettings settings;
        // Must be set before BuildBlocks, which uses the settings only to plan the layout;
        // AddShadow itself receives just the mask and that layout.
        settings.ShadowEnabled = true;
        const Blocks blocks = BuildBlocks(fixtures.Image(content, side), settings);
        std::vector<uint8_t> mask = blocks.Mask;
        for (auto _ : state) {
            state.PauseTiming();
            // AddShadow changes the mask in place, so each pass starts again from the untouched
            // copy; otherwise later passes would shade a mask that already has its shadow. The
            // copy is made with the clock stopped.
            std::copy(blocks.Mask.begin(), blocks.Mask.end(), mask.begin());
            state.ResumeTiming();
            AddShadow(mask, blocks.Layout);
            benchmark::ClobberMemory();
        }
        // An alpha mask item is one byte, so the same length serves as items and as bytes.
        state.SetItemsProcessed(state.iterations() * blocks.Layout.MaskLength);
        state.SetBytesProcessed(state.iterations() * blocks.Layout.MaskLength);
    })->Unit(benchmark::kMillisecond);

    // The default sprite: Mode 32 pattern (items of 2 bytes), alpha mask (items of 1 byte).
    for (const bool pattern : {true, false}) {
        const char* stage = pattern ? "CompressRLE/pattern-mode32" : "CompressRLE/mask-alpha";
        benchmark::RegisterBenchmark(Name(stage, content, side).c_str(), [&fixtures, content, side,
                                                                          pattern](benchmark::State& state) {
            const RgbaImage& image = fixtures.Image(content, side);
            const Blocks blocks = BuildBlocks(image, ConversionSettings());
            // Refers to the untouched block inside blocks; only the copy made below is handed to
            // CompressRLE.
            const std::vector<uint8_t>& original = pattern ? blocks.Pattern : blocks.Mask;
            const int32_t length = pattern ? blocks.Layout.PatternLength : blocks.Layout.MaskLength;
            const int32_t itemSize = pattern ? blocks.Layout.BytesPerPixel : 1;
            std::vector<uint8_t> block = original;
            // As in ConvertFile, the packets go to memory that is in place already.
            std::vector<uint8_t> scratch(static_cast<std::size_t>(RleScratchBytes(length)));
            int32_t compressed = length;
            for (auto _ : state) {
                state.PauseTiming();
                std::copy(original.begin(), original.end(), block.begin());
                // The length is reset along with the bytes, because the call takes it as the size
                // of its input and leaves the compressed size in it.
                compressed = length;
                state.ResumeTiming();
                benchmark::DoNotOptimize(CompressRLE(block, compressed, itemSize, true, scratch));
            }
            state.SetItemsProcessed(state.iterations() * Pixels(image));
            state.SetBytesProcessed(state.iterations() * length);
            // Comes from the last pass, which is enough as each pass has the same input. The cast
            // avoids integer division: 1,000 bytes packed into 250 give 0.25, not 0.
            state.counters["ratio"] = static_cast<double>(compressed) / length;
        })->Unit(benchmark::kMillisecond);
    }
}

void RegisterWriters(Fixtures& fixtures, Content content, int32_t side) {
    for (const bool binary : {true, false}) {
        const char* stage = binary ? "WriteSpriteBinary" : "WriteSpriteAsm";
        benchmark::RegisterBenchmark(Name(stage, content, side).c_str(), [&fixtures, content, side,
                                                                          binary](benchmark::State& state) {
            const RgbaImage& image = fixtures.Image(content, side);
            // Built once, outside the loop and with default settings, so both writers get the same
            // sprite and only the writing is timed.
            const Sprite sprite = BuildSprite(CopyOf(image), ConversionSettings(), Limits{});
            const uint8_t flags = SpriteFlags(sprite.Layout);
            std::size_t written = 0;
            for (auto _ : state) {
                // A new sink for each pass starts its count at 0, so written holds the size of one
                // file and can be multiplied by the iterations below.
                DiscardSink sink;
                OutputStream stream(sink);
                if (binary) {
                    WriteSpriteBinary(stream, sprite.Layout, flags, sprite.Pattern, sprite.Mask);
                } else {
                    WriteSpriteAsm(stream, sprite.Layout, flags, "bench", sprite.Pattern, sprite.Mask);
                }
                written = sink.Bytes();
            }
            state.SetItemsProcessed(state.iterations() * Pixels(image));
            state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written));
        })->Unit(benchmark::kMillisecond);
    }
}

// Decoded image plus both blocks at their allocated size: what one conversion must hold at once.
double WorkingSetMiB(int32_t side, const ConversionSettings& settings) {
    const double pixels = double(side) * side;
    // Allows three extra pixels in each row for padding. For side 1024 in Mode 32 the sum is
    // 4,194,304 bytes of image, 2,103,296 of pattern, 1,051,648 of mask and 16 more, about 7.01
    // MiB.
    const double padded = double(side + 3) * side;
    const double bytesPerPixel = DescribeColourMode(settings.ColourChoice).BytesPerPixel;
    return (pixels * 4 + padded * bytesPerPixel + padded + 16) / (1024.0 * 1024.0);
}

// Times ConvertFile in this process, then runs the command-line program once, untimed, with the
// same thread count and format. The separate process matters because this one also holds the
// cached fixture images, which would swell its peak. Real time is reported because the main
// thread's CPU time would leave out work done on the second thread.
void RegisterConvertFile(Fixtures& fixtures, Content content, int32_t side) {
    // The one-thread rows show what the second thread gains on a single file.
    for (const auto& [stage, binary, threads] :
         {std::tuple{"ConvertFile/binary", true, ConversionThreads::Two},
          std::tuple{"ConvertFile/binary-one-thread", true, ConversionThreads::One},
          std::tuple{"ConvertFile/asm", false, ConversionThreads::Two}}) {
        benchmark::RegisterBenchmark(
            Name(stage, content, side).c_str(),
            [&fixtures, content, side, binary, threads](benchmark::State& state) {
                const std::string path = fixtures.PngPath(content, side);
                ConversionSettings settings;
                settings.BinaryOutput = binary;
                for (auto _ : state) ConvertFile(path, settings, {.Threads = threads});
                // Each pass writes to the same path, so the size found after the loop is that of
                // one conversion's output.
                const auto written = static_cast<int64_t>(std::filesystem::file_size(OutputPathFor(path, settings)));
                state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
                state.SetBytesProcessed(state.iterations() * written);

                // Peak memory of the same conversion in a process of its own.
                const long peakKiB =
                    PeakMemoryKiB({SKARVO_CLI_PATH, "convert", "-j", threads == ConversionThreads::Two ? "2" : "1",
                                   "--format", binary ? "binary" : "asm", path});
                // A negative figure means that the child run failed; the row is then reported as
                // an error.
                if (peakKiB < 0) state.SkipWithError("the command-line conversion failed");
                const double peakMiB = peakKiB / 1024.0;
                state.counters["peak_MiB"] = peakMiB;
                // Shows how far the process goes beyond the memory it must hold. At side 256 in
                // Mode 32 the working set is only about 0.44 MiB, so the fixed cost of the program
                // itself dominates the ratio there.
                state.counters["peak/working_set"] = peakMiB / WorkingSetMiB(side, settings);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace
}  // namespace skarvo::bench

int main(int argc, char** argv) {
    using namespace skarvo::bench;
    // Takes the library's own flags out of argv, so whatever the next line finds is unknown and
    // ends the program before any folder is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const TempFolder folder("bench");
    // The registered lambdas keep a reference to this object, so it must live until
    // RunSpecifiedBenchmarks returns. It is declared after the folder and so is destroyed before
    // it.
    Fixtures fixtures(folder.Path());
    // Grouped by stage, so that the sizes of one stage stand together in the report.
    for (const auto registerStage :
         {RegisterDecoders, RegisterBuild, RegisterShadowAndCompression, RegisterWriters, RegisterConvertFile}) {
        for (const Content content : Contents) {
            // This only registers; no image is generated here, so a filter that picks one row pays
            // for that row's fixtures alone.
            for (const int32_t side : Sides) registerStage(fixtures, content, side);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
