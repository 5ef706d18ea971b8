// The speed targets, each a ratio of two timings taken in the same run, round
// by round, so that the load of a shared machine falls on both sides alike.
// Every figure is the median over the rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/child_process.h"
#include "conversion/conversion_job.h"
#include "image/load_rgba_image.h"
#include "output/save_rgba_png.h"

namespace skarvo::bench {
namespace {

constexpr const char* Usage =
    "Usage: skarvo-bench-ratios [--runs N] [--convert PATH] [--mogrify PATH]\n"
    "Measures the speed and memory targets as ratios, N rounds each (default 7),\n"
    "against ImageMagick's convert and mogrify (default /usr/bin/convert, /usr/bin/mogrify).\n";

struct Options {
    int Runs = 7;
    std::string Convert = "/usr/bin/convert";
    std::string Mogrify = "/usr/bin/mogrify";
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunChecked(const std::vector<std::string>& argv) {
    const ProcessRun run = RunProcess(argv);
    if (run.ExitStatus != 0) throw std::runtime_error(argv[0] + " failed with status " + std::to_string(run.ExitStatus));
    return run.Seconds;
}

// One line of the report: what we measured against what, and whether the target holds.
struct Result {
    std::string Target;
    std::string Ours;
    std::string Baseline;
    double Ratio;
    std::string Limit;
    bool Met;
};

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}

std::string NanosecondsPerPixel(double seconds, double pixels) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ns/px", seconds * 1e9 / pixels);
    return text;
}

std::string MiB(double mib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", mib);
    return text;
}

void Print(const Result& result) {
    std::printf("%-58s %14s %14s %7.3f  %-7s %s\n", result.Target.c_str(), result.Ours.c_str(),
                result.Baseline.c_str(), result.Ratio, result.Limit.c_str(), result.Met ? "met" : "MISSED");
    std::fflush(stdout);
}

std::string MakePng(const std::filesystem::path& folder, const std::string& name, Content content, int32_t side) {
    const std::string path = (folder / name).string();
    SaveRgbaPng(path, MakeBenchImage(content, side));
    return path;
}

ConversionSettings Settings(bool binary) {
    ConversionSettings settings;
    settings.BinaryOutput = binary;
    return settings;
}

// End to end against decoding alone, and the growth of time per pixel.
void MeasureAgainstDecode(const std::filesystem::path& folder, int runs, std::vector<Result>& results) {
    for (const Content content : {Content::Photo, Content::Sprite}) {
        const std::string label = std::string(ContentName(content));
        const std::string large = MakePng(folder, label + "-4096.png", content, 4096);
        const std::string small = MakePng(folder, label + "-256.png", content, 256);
        constexpr int smallRepeats = 64;  // 256 x 256 images per sample, so a sample is not just timer noise
        std::vector<double> decode, binary, assembler, binaryRatio, asmRatio, perPixelRatio, smallTimes;
        for (int round = 0; round < runs; ++round) {
            const double d = Seconds([&] { LoadRgbaImage(large); });
            const double b = Seconds([&] { ConvertFile(large, Settings(true)); });
            const double a = Seconds([&] { ConvertFile(large, Settings(false)); });
            const double s = Seconds([&] {
                for (int i = 0; i < smallRepeats; ++i) ConvertFile(small, Settings(true));
            }) / smallRepeats;
            decode.push_back(d);
            binary.push_back(b);
            assembler.push_back(a);
            smallTimes.push_back(s);
            binaryRatio.push_back(b / d);
            asmRatio.push_back(a / d);
            perPixelRatio.push_back((b / (4096.0 * 4096.0)) / (s / (256.0 * 256.0)));
        }
        const double binaryMedian = Median(binaryRatio);
        const double asmMedian = Median(asmRatio);
        const double growth = Median(perPixelRatio);
        results.push_back({"binary conversion / PNG decode alone, " + label + " 4096x4096",
                           Milliseconds(Median(binary)), Milliseconds(Median(decode)), binaryMedian, "<= 1.15",
                           binaryMedian <= 1.15});
        Print(results.back());
        results.push_back({"asm conversion / PNG decode alone, " + label + " 4096x4096", Milliseconds(Median(assembler)),
                           Milliseconds(Median(decode)), asmMedian, "<= 1.5", asmMedian <= 1.5});
        Print(results.back());
        results.push_back({"time per pixel 4096x4096 / 256x256 (binary), " + label,
                           NanosecondsPerPixel(Median(binary), 4096.0 * 4096.0),
                           NanosecondsPerPixel(Median(smallTimes), 256.0 * 256.0), growth, "<= 1.2",
                           growth <= 1.2});
        Print(results.back());
    }
}

void MeasureParallelBatch(const std::filesystem::path& folder, int runs, std::vector<Result>& results) {
    const std::filesystem::path batch = folder / "batch";
    std::filesystem::create_directory(batch);
    std::vector<std::string> files;
    for (int i = 0; i < 32; ++i) {
        // Alternate contents, as a real folder of art would.
        const Content content = i % 2 == 0 ? Content::Photo : Content::Sprite;
        files.push_back(MakePng(batch, "image" + std::to_string(i) + ".png", content, 1024));
    }
    const auto command = [&](const char* jobs) {
        std::vector<std::string> argv = {SKARVO_CLI_PATH, "convert", "-j", jobs};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
    std::vector<double> one, two, speedup;
    for (int round = 0; round < runs; ++round) {
        one.push_back(RunChecked(command("1")));
        two.push_back(RunChecked(command("2")));
        speedup.push_back(one.back() / two.back());
    }
    const double median = Median(speedup);
    results.push_back({"speed-up -j 2 over -j 1, 32 files of 1024x1024", Milliseconds(Median(two)),
                       Milliseconds(Median(one)), median, ">= 1.7", median >= 1.7});
    Print(results.back());
}

void MeasureSmallFiles(const std::filesystem::path& folder, const Options& options, std::vector<Result>& results) {
    const std::filesystem::path small = folder / "small";
    std::filesystem::create_directory(small);
    std::vector<std::string> files;
    const RgbaImage image = MakeBenchImage(Content::Sprite, 64);
    for (int i = 0; i < 1000; ++i) {
        files.push_back((small / ("sprite" + std::to_string(i) + ".png")).string());
        SaveRgbaPng(files.back(), image);
    }
    std::vector<std::string> ours = {SKARVO_CLI_PATH, "convert", "-j", "2"};
    ours.insert(ours.end(), files.begin(), files.end());
    std::vector<std::string> mogrify = {options.Mogrify, "-format", "rgba"};
    mogrify.insert(mogrify.end(), files.begin(), files.end());
    std::vector<double> oursTimes, mogrifyTimes, ratio;
    for (int round = 0; round < options.Runs; ++round) {
        oursTimes.push_back(RunChecked(ours));
        mogrifyTimes.push_back(RunChecked(mogrify));
        ratio.push_back(oursTimes.back() / mogrifyTimes.back());
    }
    const double median = Median(ratio);
    results.push_back({"1000 PNGs of 64x64 (-j 2) / mogrify -format rgba", Milliseconds(Median(oursTimes)),
                       Milliseconds(Median(mogrifyTimes)), median, "<= 0.5", median <= 0.5});
    Print(results.back());
}

void MeasureImageMagick(const std::filesystem::path& folder, const Options& options, std::vector<Result>& results) {
    for (const Content content : {Content::Photo, Content::Sprite}) {
        const std::string label(ContentName(content));
        const std::string input = (folder / (label + "-4096.png")).string();
        const std::string raw = "rgba:" + (folder / (label + "-4096.raw")).string();
        std::vector<double> oursTimes, magickTimes, ratio;
        for (int round = 0; round < options.Runs; ++round) {
            oursTimes.push_back(RunChecked({SKARVO_CLI_PATH, "convert", "-j", "1", input}));
            magickTimes.push_back(RunChecked({options.Convert, input, raw}));
            ratio.push_back(oursTimes.back() / magickTimes.back());
        }
        const double median = Median(ratio);
        results.push_back({"our conversion / ImageMagick convert to RGBA, " + label + " 4096x4096",
                           Milliseconds(Median(oursTimes)), Milliseconds(Median(magickTimes)), median, "< 1",
                           median < 1});
        Print(results.back());
    }
}

void MeasurePeakMemory(const std::filesystem::path& folder, std::vector<Result>& results) {
    for (const Content content : {Content::Photo, Content::Sprite}) {
        for (const bool binary : {true, false}) {
            const std::string label(ContentName(content));
            const std::string input = (folder / (label + "-4096.png")).string();
            std::vector<double> peaks;
            for (int round = 0; round < 3; ++round) {
                const long peakKiB =
                    PeakMemoryKiB({SKARVO_CLI_PATH, "convert", "-j", "1", "--format", binary ? "binary" : "asm", input});
                if (peakKiB < 0) throw std::runtime_error("the conversion of " + input + " failed");
                peaks.push_back(peakKiB / 1024.0);
            }
            // The decoded image and both blocks (Mode 32 pattern, alpha mask) at their allocated size.
            const double side = 4096;
            const double workingSet = (side * side * 4 + (side + 3) * side * 2 + (side + 3) * side + 16) / (1024 * 1024);
            const double ratio = Median(peaks) / workingSet;
            results.push_back({std::string("peak memory / (image + blocks), ") + (binary ? "binary " : "asm ") + label +
                                   " 4096x4096",
                               MiB(Median(peaks)), MiB(workingSet), ratio, "<= 1.3", ratio <= 1.3});
            Print(results.back());
        }
    }
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--runs") {
            options.Runs = std::max(1, std::atoi(argv[++i]));
        } else if (i + 1 < argc && arg == "--convert") {
            options.Convert = argv[++i];
        } else if (i + 1 < argc && arg == "--mogrify") {
            options.Mogrify = argv[++i];
        } else {
            std::cerr << Usage;
            std::exit(arg == "--help" ? 0 : 2);
        }
    }
    return options;
}

}  // namespace
}  // namespace skarvo::bench

int main(int argc, char** argv) {
    using namespace skarvo::bench;
    const Options options = ParseOptions(argc, argv);
    try {
        const TempFolder folder("ratios");
        std::printf("%d rounds each, medians; load average %.2f at the start\n\n", options.Runs, LoadAverage());
        std::printf("%-58s %14s %14s %7s  %-7s %s\n", "target", "ours", "baseline", "ratio", "limit", "result");
        std::vector<Result> results;
        MeasureAgainstDecode(folder.Path(), options.Runs, results);
        MeasureImageMagick(folder.Path(), options, results);
        MeasurePeakMemory(folder.Path(), results);
        MeasureParallelBatch(folder.Path(), options.Runs, results);
        MeasureSmallFiles(folder.Path(), options, results);
        std::printf("\nload average %.2f at the end\n", LoadAverage());
        const bool allMet = std::all_of(results.begin(), results.end(), [](const Result& r) { return r.Met; });
        return allMet ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "skarvo-bench-ratios: " << error.what() << "\n";
        return 2;
    }
}
