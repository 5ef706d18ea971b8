// Two targets of whole-process runs, each measured side by side with its
// baseline round by round, so that the load of a shared machine falls on both
// sides alike; every figure is the median over the rounds:
// - a batch of 16 images of 1024 x 1024 and one of 4096 x 4096, the large one
//   last, at -j 2 against the larger of the two-core ideal (the -j 1 time
//   halved) and the large file alone at -j 2: a batch cannot end before its
//   largest file, whose image data inflates on one thread;
// - a 4096 x 4096 baseline JPEG converted against libjpeg-turbo's own djpeg
//   with its fast transform decoding the same file, both writing to memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/child_process.h"
#include "bench/ratio_report.h"
#include "output/save_rgba_png.h"

namespace skarvo::bench {
namespace {

constexpr const char* Usage =
    "Usage: skarvo-bench-batch-jpeg [--runs N] [--djpeg PATH] [--skarvo-sprite PATH]\n"
    "Measures a batch with its large file last at -j 2 against the larger of the two-core\n"
    "ideal and that file alone, and a\n"
    "4096x4096 baseline JPEG against 'djpeg -dct fast' (default /usr/bin/djpeg), N rounds each\n"
    "(default 7). --skarvo-sprite measures another build of the tool (default: this build's).\n"
    "Files go to the temporary folder: point TMPDIR at memory (/dev/shm).\n";

struct Options {
    int Runs = 7;
    std::string Djpeg = "/usr/bin/djpeg";
    std::string Program = SKARVO_CLI_PATH;
};

void Print(const std::string& target, double ours, double baseline, double ratio, double limit) {
    std::printf("%-66s %10.1f ms %10.1f ms %7.3f  <= %.2f  %s\n", target.c_str(), ours * 1000, baseline * 1000, ratio,
                limit, ratio <= limit ? "met" : "MISSED");
    std::fflush(stdout);
}

// Returns whether the target was met.
bool MeasureLargeLastBatch(const std::filesystem::path& folder, const Options& options) {
    std::vector<std::string> files;
    for (int i = 0; i < 16; ++i) {
        // Alternate contents, as a real folder of art would.
        const Content content = i % 2 == 0 ? Content::Photo : Content::Sprite;
        files.push_back((folder / ("batch" + std::to_string(i) + ".png")).string());
        SaveRgbaPng(files.back(), MakeBenchImage(content, 1024));
    }
    files.push_back((folder / "batch-large.png").string());
    SaveRgbaPng(files.back(), MakeBenchImage(Content::Photo, 4096));
    const auto command = [&](const char* jobs) {
        std::vector<std::string> argv = {options.Program, "convert", "-j", jobs};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
    const std::vector<std::string> largeAlone = {options.Program, "convert", "-j", "2", files.back()};
    std::vector<double> two, bounds, ratios;
    RunChecked(command("2"));  // warms up files and memory
    for (int round = 0; round < options.Runs; ++round) {
        const RoundRuns pair = RunRound(round, command("2"), command("1"));
        const double alone = RunChecked(largeAlone).Seconds;
        two.push_back(pair.Ours.Seconds);
        bounds.push_back(std::max(pair.Baseline.Seconds / 2, alone));
        ratios.push_back(two.back() / bounds.back());
    }
    const double ratio = Median(ratios);
    constexpr double limit = 1.2;
    Print("16 x 1024x1024 + 4096x4096 last, -j 2 / max(-j 1 time / 2, 4096x4096 alone)", Median(two), Median(bounds),
          ratio, limit);
    return ratio <= limit;
}

bool MeasureJpeg(const std::filesystem::path& folder, const Options& options) {
    const std::string input = (folder / "photo-4096.jpg").string();
    WriteFileBytes(input, EncodeJpeg(MakeBenchImage(Content::Photo, 4096)));
    const std::vector<std::string> ours = {options.Program, "convert", input};
    const std::vector<std::string> djpeg = {
        options.Djpeg, "-dct", "fast", "-outfile", (folder / "photo-4096.ppm").string(), input};
    std::vector<double> oursTimes, djpegTimes, ratios;
    RunChecked(ours);
    RunChecked(djpeg);
    for (int round = 0; round < options.Runs; ++round) {
        const RoundRuns pair = RunRound(round, ours, djpeg);
        oursTimes.push_back(pair.Ours.Seconds);
        djpegTimes.push_back(pair.Baseline.Seconds);
        ratios.push_back(oursTimes.back() / djpegTimes.back());
    }
    const double ratio = Median(ratios);
    Print("skarvo-sprite convert / djpeg -dct fast, baseline JPEG 4096x4096", Median(oursTimes), Median(djpegTimes),
          ratio, 1.1);
    return ratio <= 1.1;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    ReadRatioOptions(argc, argv, Usage, options.Runs,
                     {{"--djpeg", &options.Djpeg}, {"--skarvo-sprite", &options.Program}});
    return options;
}

}  // namespace
}  // namespace skarvo::bench

int main(int argc, char** argv) {
    using namespace skarvo::bench;
    const Options options = ParseOptions(argc, argv);
    try {
        const TempFolder folder("batch-jpeg");
        std::printf("%d rounds each, medians; load average %.2f at the start\n\n", options.Runs, LoadAverage());
        std::printf("%-66s %13s %13s %7s  %-7s %s\n", "target", "ours", "baseline", "ratio", "limit", "result");
        bool met = MeasureLargeLastBatch(folder.Path(), options);
        met = MeasureJpeg(folder.Path(), options) && met;
        std::printf("\nload average %.2f at the end\n", LoadAverage());
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "skarvo-bench-batch-jpeg: " << error.what() << "\n";
        return 2;
    }
}
