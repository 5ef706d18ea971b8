#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/for_each_file.h"
#include "cli/signal_cleanup.h"
#include "cli/subcommand.h"
#include "cli/thread_pool.h"
#include "job/conversion_job.h"

namespace skarvo::cli {
namespace {

constexpr const char* ConvertUsage =
    "Usage: skarvo-sprite convert [OPTIONS] IMAGE...\n"
    "\n"
    "Converts each PNG, JPEG or BMP image into a sprite file next to it: the image's\n"
    "path without its extension, then \".\" (or \"_\"), then \"spr\", \"asm\" or \"c\"\n"
    "(with a header beside it, ending in \"h\"). An existing file of that name is replaced.\n"
    "\n"
    "Options:\n"
    "  --mode 16|32|64                colour mode (default 32)\n"
    "  --mask bitmask|alpha|solid     mask kind (default alpha)\n"
    "  --format binary|asm|c          binary sprite file, assembler source, or C source: an array\n"
    "                                 NAME_spr[] holding the binary file and NAME_spr_size, where\n"
    "                                 NAME is the label name with every character other than an\n"
    "                                 ASCII letter, digit or _ made _, and _ before a leading\n"
    "                                 digit (default binary)\n"
    "  --underscore                   \"_\" between base name and extension instead of \".\"\n"
    "  --no-rle                       no RLE compression (default: compress where it pays)\n"
    "  --shadow                       add a drop shadow (alpha mask only)\n"
    "  --name TEXT                    label name for assembler and C output (default: from the\n"
    "                                 file name)\n"
    "  --x-origin TEXT                x origin; -1 or a text that is not a number means the centre (default 0)\n"
    "  --y-origin TEXT                y origin, likewise (default 0)\n"
    "  --frames WxH                   cut the image into frames of W x H pixels, left to right,\n"
    "                                 then top to bottom, each converted as an image of its own:\n"
    "                                 binary files BASE_0.spr, BASE_1.spr, ...; one assembler\n"
    "                                 file with the sprites NAME_0, NAME_1, ...; one C file with\n"
    "                                 an array per frame, the table NAME_frames[] of the frames\n"
    "                                 written and NAME_frame_count. The image's width and height\n"
    "                                 must be multiples of W and H\n"
    "  --skip-empty                   with --frames: leave out fully transparent frames; the\n"
    "                                 others keep their numbers\n"
    "  -j N, --jobs N                 threads to use (default: number of cores): up to N files at once,\n"
    "                                 the largest first; with at most N/2 files, or once no file is left\n"
    "                                 to start, a large image gets two threads\n"
    "  --help                         show this help\n"
    "\n"
    "Exit status: 0 when every file converted, 1 when any failed (each failure is\n"
    "printed and the others still convert), 2 for a usage error.\n";

struct ConvertOptions {
    ConversionSettings Settings;
    unsigned Jobs = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> Images;
    bool Help = false;
};

// Codes of the options that have no short form.
enum : int {
    ModeOption = 256,
    MaskOption,
    FormatOption,
    UnderscoreOption,
    NoRleOption,
    ShadowOption,
    NameOption,
    XOriginOption,
    YOriginOption,
    FramesOption,
    SkipEmptyOption
};

constexpr option ConvertLongOptions[] = {
    {"mode", required_argument, nullptr, ModeOption},
    {"mask", required_argument, nullptr, MaskOption},
    {"format", required_argument, nullptr, FormatOption},
    {"underscore", no_argument, nullptr, UnderscoreOption},
    {"no-rle", no_argument, nullptr, NoRleOption},
    {"shadow", no_argument, nullptr, ShadowOption},
    {"name", required_argument, nullptr, NameOption},
    {"x-origin", required_argument, nullptr, XOriginOption},
    {"y-origin", required_argument, nullptr, YOriginOption},
    {"frames", required_argument, nullptr, FramesOption},
    {"skip-empty", no_argument, nullptr, SkipEmptyOption},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// "WxH": a frame's width and height in pixels, each at least 1.
void ParseFrameSize(const std::string& text, ConversionSettings& settings) {
    const auto number = [](std::string_view digits, int32_t& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && value >= 1;
    };
    const std::size_t x = text.find_first_of("xX");
    int32_t width = 0;
    int32_t height = 0;
    if (x == std::string::npos || !number(std::string_view(text).substr(0, x), width) ||
        !number(std::string_view(text).substr(x + 1), height)) {
        throw UsageError(
            "--frames must be WIDTHxHEIGHT in pixels, each a whole number from 1 to 2147483647 (like "
            "32x32), not '" +
            text + "'");
    }
    settings.FrameWidth = width;
    settings.FrameHeight = height;
}

ConvertOptions ParseConvertArguments(const std::vector<std::string>& args) {
    ConvertOptions options;
    ConversionSettings& settings = options.Settings;
    bool shadow = false;
    options.Images = ReadOptions(args, "hj:", ConvertLongOptions, [&](int code, const char* value) {
        const std::string text = value != nullptr ? value : "";
        switch (code) {
            case 'h': options.Help = true; break;
            case ModeOption:
                if (text == "16")
                    settings.ColourChoice = ColourMode::Mode16;
                else if (text == "32")
                    settings.ColourChoice = ColourMode::Mode32;
                else if (text == "64")
                    settings.ColourChoice = ColourMode::Mode64;
                else
                    throw UsageError("--mode must be 16, 32 or 64, not '" + text + "'");
                break;
            case MaskOption:
                if (text == "bitmask")
                    settings.MaskChoice = MaskType::Bitmask;
                else if (text == "alpha")
                    settings.MaskChoice = MaskType::Alpha;
                else if (text == "solid")
                    settings.MaskChoice = MaskType::Solid;
                else
                    throw UsageError("--mask must be bitmask, alpha or solid, not '" + text + "'");
                break;
            case FormatOption:
                settings.CSource = text == "c";
                if (text == "binary" || text == "c")
                    settings.BinaryOutput = true;
                else if (text == "asm")
                    settings.BinaryOutput = false;
                else
                    throw UsageError("--format must be binary, asm or c, not '" + text + "'");
                break;
            case UnderscoreOption: settings.UnderscoreSeparator = true; break;
            case NoRleOption: settings.RLECompression = false; break;
            case ShadowOption: shadow = true; break;
            case NameOption: settings.SpriteName = text; break;
            case XOriginOption: settings.XOriginText = text; break;
            case YOriginOption: settings.YOriginText = text; break;
            case FramesOption: ParseFrameSize(text, settings); break;
            case SkipEmptyOption: settings.SkipEmptyFrames = true; break;
            case 'j':
                if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
                    std::stoi(text) < 1) {
                    throw UsageError("--jobs must be a whole number from 1 to 9999, not '" + text + "'");
                }
                options.Jobs = static_cast<unsigned>(std::stoi(text));
                break;
        }
    });
    // Checked once all options are read, as --mask may come after --shadow.
    if (shadow && settings.MaskChoice != MaskType::Alpha) throw UsageError("--shadow needs the alpha mask");
    settings.ShadowEnabled = shadow;
    if (settings.SkipEmptyFrames && !CutsFrames(settings)) throw UsageError("--skip-empty needs --frames");
    if (!options.Help && options.Images.empty()) throw UsageError("no image given");
    return options;
}

// The output path as one string per file, whatever its spelling: "a.spr",
// "./a.spr" and "dir/../a.spr" are the same file. Only a path with "." or
// ".." parts, or doubled slashes, needs the slower normalising.
std::string OutputKey(const std::filesystem::path& folder, const std::string& output) {
    const bool plain = output.find("//") == std::string::npos && output.find("/.") == std::string::npos &&
                       !output.starts_with("./") && !output.starts_with("../");
    if (plain && output.starts_with('/')) return output;
    if (plain && !folder.empty()) return folder.native() + (folder.native().ends_with('/') ? "" : "/") + output;
    return (folder / output).lexically_normal().native();
}

// Inputs that give the same output file are converted one after another in
// command-line order, so the later one wins also when files run in parallel.
std::vector<std::vector<std::size_t>> GroupByOutput(const std::vector<std::string>& images,
                                                    const ConversionSettings& settings) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    // Asked once: absolute() would ask the system for every file.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto [it, added] =
            groupOf.try_emplace(OutputKey(folder, OutputPathFor(images[i], settings)), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

// The groups with the most bytes to read start first, so that the last to
// start are small and no thread is left converting a large file alone while
// the others idle. A file that cannot be read counts as empty: it fails
// at once. The sizes are read on every thread of the pool, as a batch of
// thousands of small files would otherwise wait for them on one.
void LargestFirst(std::vector<std::vector<std::size_t>>& groups, const std::vector<std::string>& images,
                  ThreadPool& pool) {
    std::vector<std::pair<uintmax_t, std::size_t>> order(groups.size());
    constexpr std::size_t groupsPerTask = 64;
    pool.Run((groups.size() + groupsPerTask - 1) / groupsPerTask, [&](std::size_t task) {
        const std::size_t end = std::min(groups.size(), (task + 1) * groupsPerTask);
        for (std::size_t group = task * groupsPerTask; group < end; ++group) {
            uintmax_t bytes = 0;
            for (const std::size_t image : groups[group]) {
                std::error_code failed;
                const uintmax_t size = std::filesystem::file_size(images[image], failed);
                if (!failed) bytes += size;
            }
            order[group] = {bytes, group};
        }
    });
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::vector<std::size_t>> sorted;
    sorted.reserve(groups.size());
    for (const auto& [bytes, group] : order) sorted.push_back(std::move(groups[group]));
    groups = std::move(sorted);
}

int ConvertImages(const ConvertOptions& options) {
    // Before the pool starts, so that its threads inherit the blocked signals.
    TemporaryFiles temporaries;
    const SignalCleanup cleanup(temporaries);
    auto groups = GroupByOutput(options.Images, options.Settings);
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(options.Jobs, groups.size()));
    ThreadPool pool(workers);
    // One thread converts in command-line order: nothing waits on a large file.
    if (workers > 1) LargestFirst(groups, options.Images, pool);
    // Threads left over when every file has one of its own go to the files;
    // none are left when the system refused some of the pool's.
    const ConversionThreads threads =
        pool.Threads() == workers && options.Jobs >= 2 * workers ? ConversionThreads::Two : ConversionThreads::One;
    // The files converting at the same time share the memory available now,
    // and a thread that has no file left joins one that is still converting.
    MemoryBudget memory;
    SpareThreads spareThreads;
    return ForEachFile(
        options.Images, groups, pool,
        [&](const std::string& image) {
            std::vector<std::string> warnings;
            for (const std::string& stale :
                 ConvertFile(image, options.Settings, threads, &memory, &spareThreads, &temporaries)) {
                warnings.push_back(stale +
                                   " is from an earlier run: its frame is fully transparent now and was left out");
            }
            return warnings;
        },
        &spareThreads);
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    return RunSubcommand<ConvertOptions>("convert", ConvertUsage, args, ParseConvertArguments, ConvertImages);
}

}  // namespace skarvo::cli
