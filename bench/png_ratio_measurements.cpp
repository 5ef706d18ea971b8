// The PNG speed and memory targets: whole programs, inputs and outputs in
// memory, each ratio taken round by round in one run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/child_process.h"
#include "bench/ratio_report.h"
#include "output/save_rgba_png.h"

namespace skarvo::bench {
namespace {

// The default of 7 in this text repeats Options::Runs, so the two have to change together.
constexpr const char* Usage =
    "Usage: skarvo-bench-png-ratios [--runs N] [--photo PNG] [--screenshot PNG] [--mogrify PATH]\n"
    "                               [--skarvo-sprite PATH]\n"
    "Measures the PNG targets as ratios of whole programs, N rounds each (default 7): our conversion\n"
    "against libpng's decoding alone on generated images and, where given, a real photo and a\n"
    "screenshot saved by ImageMagick; asm against binary output; 1000 small files against mogrify;\n"
    "the peak memory. --skarvo-sprite measures another build of the tool, an earlier release say.\n";

struct Options {
    int Runs = 7;
    std::string Photo;
    std::string Screenshot;
    std::string Mogrify = "/usr/bin/mogrify";
    // The build supplies the default path; --skarvo-sprite replaces it for every measurement in
    // this program.
    std::string Tool = SKARVO_CLI_PATH;
};

std::string MakePng(const std::filesystem::path& folder, const std::string& name, Content content, int32_t side) {
    const std::string path = (folder / name).string();
    SaveRgbaPng(path, MakeBenchImage(content, side));
    return path;
}

// The copy is in the benchmark's folder, in memory, so that the sprite is written there too.
std::string CopyInto(const std::filesystem::path& folder, const std::string& name, const std::string& source) {
    const std::filesystem::path copy = folder / name;
    // Throws if the source cannot be read, which main turns into exit status 2 before anything is
    // measured.
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    return copy.string();
}

struct Input {
    std::string Label;
    std::string Path;
    // The highest wall-clock ratio that still meets the target; a ratio equal to it passes.
    double Limit;
};

// Prints two medians of times and, separately, the median of the per-round ratios, so the ratio
// need not be the quotient of the two times. Ours at 10, 20, 30 against 10, 40, 30 gives ratios 1,
// 0.5, 1 with median 1, though the medians 20 and 30 would give 0.67.
bool MeasureAgainstLibpng(const std::string& tool, const Input& input, int runs) {
    Series ours, libpng;
    for (int round = -1; round < runs; ++round) {  // round -1 warms the caches and is not counted
        const RoundRuns pair = RunRound(round, {tool, "convert", input.Path}, {SKARVO_LIBPNG_DECODE_PATH, input.Path});
        if (round < 0) continue;
        ours.Add(pair.Ours);
        libpng.Add(pair.Baseline);
    }
    return PrintRatio("binary conversion / libpng decoding alone, " + input.Label, Milliseconds(Median(ours.Wall)),
                      Milliseconds(Median(libpng.Wall)), MedianRatios(ours, libpng), input.Limit);
}

// Both sides are the same tool and differ in the output format, with binary as the baseline. The
// printed label is fixed, so path has to be the generated 4096x4096 photo.
bool MeasureAsmAgainstBinary(const std::string& tool, const std::string& path, int runs) {
    Series assembler, binary;
    for (int round = -1; round < runs; ++round) {
        const RoundRuns pair = RunRound(round, {tool, "convert", "--format", "asm", path}, {tool, "convert", path});
        if (round < 0) continue;
        assembler.Add(pair.Ours);
        binary.Add(pair.Baseline);
    }
    return PrintRatio("asm conversion / binary conversion, photo-like 4096x4096", Milliseconds(Median(assembler.Wall)),
                      Milliseconds(Median(binary.Wall)), MedianRatios(assembler, binary), 1.2);
}

// Compares one process per side that takes all 1000 paths on its command line, so start-up is paid
// once and the cost per file dominates. No round is left out as a warm-up here.
bool MeasureSmallFiles(const std::filesystem::path& folder, const Options& options) {
    const std::filesystem::path small = folder / "small";
    std::filesystem::create_directory(small);
    std::vector<std::string> files;
    // One image serves all the files: they differ in name but not in content.
    const RgbaImage image = MakeBenchImage(Content::Sprite, 64);
    for (int i = 0; i < 1000; ++i) {
        files.push_back((small / ("sprite" + std::to_string(i) + ".png")).string());
        SaveRgbaPng(files.back(), image);
    }
    std::vector<std::string> ours = {options.Tool, "convert", "-j", "2"};
    ours.insert(ours.end(), files.begin(), files.end());
    // With -format, mogrify writes a new file with the extension rgba beside each PNG, so the
    // inputs remain for the next round.
    std::vector<std::string> mogrify = {options.Mogrify, "-format", "rgba"};
    mogrify.insert(mogrify.end(), files.begin(), files.end());
    Series oursTimes, mogrifyTimes;
    for (int round = 0; round < options.Runs; ++round) {
        const RoundRuns pair = RunRound(round, ours, mogrify);
        oursTimes.Add(pair.Ours);
        mogrifyTimes.Add(pair.Baseline);
    }
    return PrintRatio("1000 PNGs of 64x64, -j 2 / mogrify -format rgba", Milliseconds(Median(oursTimes.Wall)),
                      Milliseconds(Median(mogrifyTimes.Wall)), MedianRatios(oursTimes, mogrifyTimes), 0.15);
}

bool MeasurePeakMemory(const std::string& tool, const Input& input) {
    // The decoded image and both blocks (Mode 32 pattern, alpha mask) at their allocated size.
    const double side = 4096;
    // At 4 bytes a pixel the image takes 64 MiB; the pattern at 2 bytes adds about 32.02 and the
    // mask at 1 byte about 16.01, together about 112.04 MiB. The limit of 1.15 thus allows a peak
    // near 128.8 MiB. The side is fixed, so the input must be 4096x4096.
    const double workingSet = (side * side * 4 + (side + 3) * side * 2 + (side + 3) * side + 16) / (1024 * 1024);
    std::vector<double> peaks;
    for (int round = 0; round < 3; ++round) {
        const long kib = PeakMemoryKiB({tool, "convert", input.Path});
        // A negative figure marks a failed run; it must not enter the median, where it would pass
        // for a very small peak.
        if (kib < 0) throw std::runtime_error("the conversion of " + input.Path + " failed");
        peaks.push_back(static_cast<double>(kib) / 1024.0);
    }
    char ours[32], baseline[32];
    std::snprintf(ours, sizeof ours, "%.1f MiB", Median(peaks));
    std::snprintf(baseline, sizeof baseline, "%.1f MiB", workingSet);
    return PrintRatio("peak memory / (image + blocks), binary " + input.Label, ours, baseline,
                      {Median(peaks) / workingSet, NAN}, 1.15);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    ReadRatioOptions(argc, argv, Usage, options.Runs,
                     {{"--photo", &options.Photo},
                      {"--screenshot", &options.Screenshot},
                      {"--skarvo-sprite", &options.Tool},
                      {"--mogrify", &options.Mogrify}});
    return options;
}

}  // namespace
}  // namespace skarvo::bench

// Exits with 0 when every target is met, 1 when one is missed and 2 when a measurement fails or
// the arguments are wrong.
int main(int argc, char** argv) {
    using namespace skarvo::bench;
    const Options options = ParseOptions(argc, argv);
    try {
        const TempFolder folder("png-ratios");
        std::printf("%d rounds each, medians; load average %.2f at the start\n\n", options.Runs, LoadAverage());
        PrintHeading();
        // The two generated images have to stay first and in this order: the asm comparison takes
        // inputs[0], and the peak memory is measured on the first two, whose size it assumes.
        std::vector<Input> inputs = {
            {"photo-like 4096x4096", MakePng(folder.Path(), "photo-4096.png", Content::Photo, 4096), 0.45},
            {"sprite-like 4096x4096", MakePng(folder.Path(), "sprite-4096.png", Content::Sprite, 4096), 0.15}};
        if (!options.Photo.empty()) {
            inputs.push_back({"real photo", CopyInto(folder.Path(), "real-photo.png", options.Photo), 0.35});
        }
        if (!options.Screenshot.empty()) {
            inputs.push_back({"screenshot", CopyInto(folder.Path(), "screenshot.png", options.Screenshot), 0.37});
        }
        bool allMet = true;
        // The measurement stands to the left of && so that it still runs after a miss; with allMet
        // first, one missed target would silence the rest of the report.
        for (const Input& input : inputs) allMet = MeasureAgainstLibpng(options.Tool, input, options.Runs) && allMet;
        allMet = MeasureAsmAgainstBinary(options.Tool, inputs[0].Path, options.Runs) && allMet;
        allMet = MeasureSmallFiles(folder.Path(), options) && allMet;
        for (std::size_t i = 0; i < 2; ++i) allMet = MeasurePeakMemory(options.Tool, inputs[i]) && allMet;
        std::printf("\nload average %.2f at the end\n", LoadAverage());
        return allMet ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "skarvo-bench-png-ratios: " << error.what() << "\n";
        return 2;
    }
}
