// The speed and memory targets, each a ratio of two measurements taken in the
// same run, round by round, so that the load of a shared machine falls on
// both sides alike. Every figure is the median over the rounds. Next to the
// wall-clock ratio stands the ratio of processor time, which other programs
// on the machine disturb far less.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/child_process.h"
#include "bench/ratio_report.h"
#include "image/load_rgba_image.h"
#include "job/conversion_job.h"
#include "output/save_rgba_png.h"

namespace skarvo::bench {
namespace {

constexpr const char* Usage =
    "Usage: skarvo-bench-ratios [--runs N] [--convert PATH] [--mogrify PATH]\n"
    "Measures the speed and memory targets as ratios, N rounds each (default 7),\n"
    "against ImageMagick's convert and mogrify (default /usr/bin/convert, /usr/bin/mogrify).\n";

struct Options {
    int Runs = 7;
    // Both paths can be replaced on the command line; the defaults are repeated in the usage text.
    std::string Convert = "/usr/bin/convert";
    std::string Mogrify = "/usr/bin/mogrify";
};

// One duration, on the wall clock and in processor time.
struct Timing {
    double Wall = 0;
    double Cpu = 0;
};

// Counts the processor time of all threads of this process, so work spread over several threads
// can add up to more than the wall clock shows. 2 s and 500,000,000 ns give 2.5.
double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Times work that runs inside this process; child programs are timed through RunRound instead. The
// wall clock is read innermost, so the reads of processor time stay outside its interval. An
// exception from work passes through and ends the measurements.
Timing Measure(const std::function<void()>& work) {
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), ProcessCpuSeconds() - cpuStart};
}

// One line of the report: what we measured against what, and whether the target holds.
struct Result {
    std::string Target;
    std::string Ours;
    std::string Baseline;
    double Ratio;
    double CpuRatio;  // NaN where processor time says nothing
    // Text for the report and nothing more. Met is worked out from its own number where the result
    // is built, so a changed limit has to be changed in both places.
    std::string Limit;
    bool Met;
};

// The format must take exactly one double. Text longer than 47 characters is cut off.
std::string Format(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The column widths match those of the heading that main prints.
void Print(const Result& result) {
    const std::string cpu = std::isnan(result.CpuRatio) ? "-" : Format("%.3f", result.CpuRatio);
    std::printf("%-60s %13s %13s %7.3f %9s  %-7s %s\n", result.Target.c_str(), result.Ours.c_str(),
                result.Baseline.c_str(), result.Ratio, cpu.c_str(), result.Limit.c_str(),
                result.Met ? "met" : "MISSED");
    // Flushed line by line so that a finished result shows at once, even through a pipe, while the
    // next measurement takes its time.
    std::fflush(stdout);
}

std::string MakePng(const std::filesystem::path& folder, const std::string& name, Content content, int32_t side) {
    const std::string path = (folder / name).string();
    SaveRgbaPng(path, MakeBenchImage(content, side));
    return path;
}

// False selects assembler output; the other settings keep their defaults.
ConversionSettings Settings(bool binary) {
    ConversionSettings settings;
    settings.BinaryOutput = binary;
    return settings;
}

// End to end against decoding alone, and the growth of time per pixel; in
// this process, as ConvertFile is called by the window.
void MeasureAgainstDecode(const std::filesystem::path& folder, int runs, std::vector<Result>& results) {
    for (const Content content : {Content::Photo, Content::Sprite}) {
        const std::string label(ContentName(content));
        const std::string large = MakePng(folder, label + "-4096.png", content, 4096);
        const std::string small = MakePng(folder, label + "-256.png", content, 256);
        // 64 images of 65,536 pixels make about 4.2 million pixels per sample, a quarter of one
        // large image.
        constexpr int smallRepeats = 64;  // so that a sample of 256 x 256 images is not timer noise
        Series decode, binary, assembler, smallBinary;
        // Round -1 warms up files and memory and is not counted.
        for (int round = -1; round < runs; ++round) {
            // Decoding is timed in the same round as the conversions, so each ratio pairs runs
            // that lie close together in time.
            const Timing d = Measure([&] { LoadRgbaImage(large, Limits{}); });
            const Timing b = Measure([&] { ConvertFile(large, Settings(true)); });
            const Timing a = Measure([&] { ConvertFile(large, Settings(false)); });
            const Timing batch = Measure([&] {
                for (int i = 0; i < smallRepeats; ++i) ConvertFile(small, Settings(true));
            });
            if (round < 0) continue;
            decode.Add(d.Wall, d.Cpu);
            binary.Add(b.Wall, b.Cpu);
            assembler.Add(a.Wall, a.Cpu);
            // The batch is brought back to the time of one image, which the scale of 1/256 below
            // relies on.
            smallBinary.Add(batch.Wall / smallRepeats, batch.Cpu / smallRepeats);
        }
        const std::string image = ", " + label + " 4096x4096";
        const auto [binaryRatio, binaryCpu] = MedianRatios(binary, decode);
        results.push_back({"binary conversion / PNG decode alone" + image, Milliseconds(Median(binary.Wall)),
                           Milliseconds(Median(decode.Wall)), binaryRatio, binaryCpu, "<= 1.15", binaryRatio <= 1.15});
        Print(results.back());
        const auto [asmRatio, asmCpu] = MedianRatios(assembler, decode);
        results.push_back({"asm conversion / PNG decode alone" + image, Milliseconds(Median(assembler.Wall)),
                           Milliseconds(Median(decode.Wall)), asmRatio, asmCpu, "<= 1.5", asmRatio <= 1.5});
        Print(results.back());
        // Time per pixel: 4096 x 4096 has 256 times the pixels of 256 x 256.
        const auto [growth, growthCpu] = MedianRatios(binary, smallBinary, 1.0 / 256);
        const double pixels = 4096.0 * 4096.0;
        // The small image's time is multiplied by 256 so that both columns can divide by the large
        // pixel count. The 1.6 ms of the example above come to 24.41 ns per pixel, the 512 ms to
        // 30.52.
        results.push_back({"time per pixel 4096x4096 / 256x256, binary, " + label,
                           Format("%.2f ns/px", Median(binary.Wall) * 1e9 / pixels),
                           Format("%.2f ns/px", Median(smallBinary.Wall) * 1e9 * 256 / pixels), growth, growthCpu,
                           "<= 1.2", growth <= 1.2});
        Print(results.back());
    }
}

// Our whole conversion against what a user might run instead, both as programs.
void MeasureImageMagick(const std::filesystem::path& folder, const Options& options, std::vector<Result>& results) {
    for (const Content content : {Content::Photo, Content::Sprite}) {
        const std::string label(ContentName(content));
        const std::string input = (folder / (label + "-4096.png")).string();
        // The prefix makes ImageMagick write bare RGBA bytes whatever the extension, so its time
        // holds no compression of an output image. Each round replaces the same file.
        const std::string raw = "rgba:" + (folder / (label + "-4096.raw")).string();
        Series ours, magick;
        for (int round = 0; round < options.Runs; ++round) {
            const RoundRuns pair = RunRound(round, {SKARVO_CLI_PATH, "convert", input}, {options.Convert, input, raw});
            ours.Add(pair.Ours);
            magick.Add(pair.Baseline);
        }
        const auto [ratio, cpu] = MedianRatios(ours, magick);
        results.push_back({"skarvo-sprite convert / ImageMagick convert to RGBA, " + label + " 4096x4096",
                           Milliseconds(Median(ours.Wall)), Milliseconds(Median(magick.Wall)), ratio, cpu, "< 1",
                           ratio < 1});
        Print(results.back());
    }
}

void MeasurePeakMemory(const std::filesystem::path& folder, std::vector<Result>& results) {
    // The decoded image and both blocks (Mode 32 pattern, alpha mask) at their allocated size.
    const double side = 4096;
    // Comes to about 112.04 MiB: 64 for the image, about 32.02 for the pattern and 16.01 for the
    // mask. A limit of 1.3 therefore allows a peak near 145.6 MiB.
    const double workingSet = (side * side * 4 + (side + 3) * side * 2 + (side + 3) * side + 16) / (1024 * 1024);
    for (const Content content : {Content::Photo, Content::Sprite}) {
        for (const bool binary : {true, false}) {
            const std::string label(ContentName(content));
            const std::string input = (folder / (label + "-4096.png")).string();
            std::vector<double> peaks;
            // Three runs, whatever --runs says, so the median is the middle one and a single odd
            // peak does not decide.
            for (int round = 0; round < 3; ++round) {
                const long kib =
                    PeakMemoryKiB({SKARVO_CLI_PATH, "convert", "--format", binary ? "binary" : "asm", input});
                // Below zero means that the program failed, and a failed run has no peak worth
                // comparing.
                if (kib < 0) throw std::runtime_error("the conversion of " + input + " failed");
                peaks.push_back(kib / 1024.0);
            }
            const double ratio = Median(peaks) / workingSet;
            results.push_back(
                {std::string("peak memory / (image + blocks), ") + (binary ? "binary " : "asm ") + label + " 4096x4096",
                 Format("%.1f MiB", Median(peaks)), Format("%.1f MiB", workingSet), ratio, NAN, "<= 1.3",
                 ratio <= 1.3});
            Print(results.back());
        }
    }
}

// Tests how well two jobs share a batch. The run with -j 2 counts as ours and the one with -j 1 as
// the baseline, so RunRound lets them take turns to go first.
void MeasureParallelBatch(const std::filesystem::path& folder, int runs, std::vector<Result>& results) {
    const std::filesystem::path batch = folder / "batch";
    std::filesystem::create_directory(batch);
    std::vector<std::string> files;
    for (int i = 0; i < 32; ++i) {
        // Alternate contents, as a real folder of art would.
        const Content content = i % 2 == 0 ? Content::Photo : Content::Sprite;
        files.push_back(MakePng(batch, "image" + std::to_string(i) + ".png", content, 1024));
    }
    // Builds the whole command line anew for each call; the two sides differ in the number after
    // -j and in nothing else.
    const auto command = [&](const char* jobs) {
        std::vector<std::string> argv = {SKARVO_CLI_PATH, "convert", "-j", jobs};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
    std::vector<double> one, two, speedup;
    for (int round = 0; round < runs; ++round) {
        const RoundRuns pair = RunRound(round, command("2"), command("1"));
        two.push_back(pair.Ours.Seconds);
        one.push_back(pair.Baseline.Seconds);
        // Baseline over ours, the reverse of the other rows, because here more is better: 3.4 s
        // with one job and 2.0 s with two give 1.7, which just meets the target.
        speedup.push_back(one.back() / two.back());
    }
    const double median = Median(speedup);
    // Processor time is left as NaN, since splitting work between jobs shortens the wait and not
    // the work itself.
    results.push_back({"speed-up of -j 2 over -j 1, 32 files of 1024x1024", Milliseconds(Median(two)),
                       Milliseconds(Median(one)), median, NAN, ">= 1.7", median >= 1.7});
    Print(results.back());
}

// Gives each program all 1000 paths in a single call, so the start of a process is spread over the
// whole batch.
void MeasureSmallFiles(const std::filesystem::path& folder, const Options& options, std::vector<Result>& results) {
    const std::filesystem::path small = folder / "small";
    std::filesystem::create_directory(small);
    std::vector<std::string> files;
    // Made once and saved 1000 times, so the files have equal content and differ in name.
    const RgbaImage image = MakeBenchImage(Content::Sprite, 64);
    for (int i = 0; i < 1000; ++i) {
        files.push_back((small / ("sprite" + std::to_string(i) + ".png")).string());
        SaveRgbaPng(files.back(), image);
    }
    std::vector<std::string> ours = {SKARVO_CLI_PATH, "convert", "-j", "2"};
    ours.insert(ours.end(), files.begin(), files.end());
    // Writes its results beside the PNGs under a new extension and leaves the inputs in place for
    // later rounds.
    std::vector<std::string> mogrify = {options.Mogrify, "-format", "rgba"};
    mogrify.insert(mogrify.end(), files.begin(), files.end());
    Series oursTimes, mogrifyTimes;
    for (int round = 0; round < options.Runs; ++round) {
        const RoundRuns pair = RunRound(round, ours, mogrify);
        oursTimes.Add(pair.Ours);
        mogrifyTimes.Add(pair.Baseline);
    }
    const auto [ratio, cpu] = MedianRatios(oursTimes, mogrifyTimes);
    results.push_back({"1000 PNGs of 64x64, -j 2 / mogrify -format rgba", Milliseconds(Median(oursTimes.Wall)),
                       Milliseconds(Median(mogrifyTimes.Wall)), ratio, cpu, "<= 0.5", ratio <= 0.5});
    Print(results.back());
}

// Wrong arguments and --help end the program inside ReadRatioOptions, so a return means that the
// options are complete.
Options ParseOptions(int argc, char** argv) {
    Options options;
    ReadRatioOptions(argc, argv, Usage, options.Runs,
                     {{"--convert", &options.Convert}, {"--mogrify", &options.Mogrify}});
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
        std::printf("%-60s %13s %13s %7s %9s  %-7s %s\n", "target", "ours", "baseline", "ratio", "cpu ratio", "limit",
                    "result");
        std::vector<Result> results;
        // Has to come first, as the next two calls use the images it writes.
        MeasureAgainstDecode(folder.Path(), options.Runs, results);
        MeasureImageMagick(folder.Path(), options, results);
        MeasurePeakMemory(folder.Path(), results);
        MeasureParallelBatch(folder.Path(), options.Runs, results);
        MeasureSmallFiles(folder.Path(), options, results);
        std::printf("\nload average %.2f at the end\n", LoadAverage());
        // Looks at the results after all of them are in, so a missed target does not stop the
        // later measurements. The exit status is 0 if all are met, 1 if one is missed and 2 after
        // an exception.
        const bool allMet = std::all_of(results.begin(), results.end(), [](const Result& r) { return r.Met; });
        return allMet ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "skarvo-bench-ratios: " << error.what() << "\n";
        return 2;
    }
}
