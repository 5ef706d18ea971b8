#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/subcommand.h"
#include "cli/parallel_batch.h"
#include "job/conversion_job.h"

namespace skarvo::cli {
namespace {

constexpr const char* ConvertUsage =
    "Usage: skarvo-sprite convert [OPTIONS] IMAGE...\n"
    "\n"
    "Converts each PNG, JPEG or BMP image into a sprite file next to it: the image's\n"
    "path without its extension, then \".\" (or \"_\"), then \"spr\" or \"asm\".\n"
    "An existing sprite file of that name is replaced.\n"
    "\n"
    "Options:\n"
    "  --mode 16|32|64                colour mode (default 32)\n"
    "  --mask bitmask|alpha|solid     mask kind (default alpha)\n"
    "  --format binary|asm            binary sprite file or assembler source (default binary)\n"
    "  --underscore                   \"_\" between base name and extension instead of \".\"\n"
    "  --no-rle                       no RLE compression (default: compress where it pays)\n"
    "  --shadow                       add a drop shadow (alpha mask only)\n"
    "  --name TEXT                    label name for assembler output (default: from the file name)\n"
    "  --x-origin TEXT                x origin; -1 or a text that is not a number means the centre (default 0)\n"
    "  --y-origin TEXT                y origin, likewise (default 0)\n"
    "  -j N, --jobs N                 threads to use (default: number of cores): up to N files at once;\n"
    "                                 with at most N/2 files, each large image gets two threads\n"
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

ConvertOptions ParseConvertArguments(const std::vector<std::string>& args) {
    ConvertOptions options;
    bool shadow = false;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (onlyFiles || args[i].empty() || args[i][0] != '-' || args[i] == "-") {
            options.Images.push_back(args[i]);
            continue;
        }
        // Plain references: clang 14 cannot capture a structured binding in the lambdas below.
        const OptionArgument option = SplitOption(args[i], "-j");
        const std::string& arg = option.Name;
        const std::optional<std::string>& inlineValue = option.InlineValue;
        const auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            return args[++i];
        };
        const auto flag = [&] {
            if (inlineValue) throw UsageError("option " + arg + " takes no value");
        };
        if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--mode") {
            const std::string mode = value();
            if (mode == "16") options.Settings.ColourChoice = ColourMode::Mode16;
            else if (mode == "32") options.Settings.ColourChoice = ColourMode::Mode32;
            else if (mode == "64") options.Settings.ColourChoice = ColourMode::Mode64;
            else throw UsageError("--mode must be 16, 32 or 64, not '" + mode + "'");
        } else if (arg == "--mask") {
            const std::string mask = value();
            if (mask == "bitmask") options.Settings.MaskChoice = MaskType::Bitmask;
            else if (mask == "alpha") options.Settings.MaskChoice = MaskType::Alpha;
            else if (mask == "solid") options.Settings.MaskChoice = MaskType::Solid;
            else throw UsageError("--mask must be bitmask, alpha or solid, not '" + mask + "'");
        } else if (arg == "--format") {
            const std::string format = value();
            if (format == "binary") options.Settings.BinaryOutput = true;
            else if (format == "asm") options.Settings.BinaryOutput = false;
            else throw UsageError("--format must be binary or asm, not '" + format + "'");
        } else if (arg == "--underscore") {
            flag();
            options.Settings.UnderscoreSeparator = true;
        } else if (arg == "--no-rle") {
            flag();
            options.Settings.RLECompression = false;
        } else if (arg == "--shadow") {
            flag();
            shadow = true;
        } else if (arg == "--name") {
            options.Settings.SpriteName = value();
        } else if (arg == "--x-origin") {
            options.Settings.XOriginText = value();
        } else if (arg == "--y-origin") {
            options.Settings.YOriginText = value();
        } else if (arg == "-j" || arg == "--jobs") {
            const std::string jobs = value();
            if (jobs.empty() || jobs.size() > 4 || jobs.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(jobs) < 1) {
                throw UsageError("--jobs must be a whole number from 1 to 9999, not '" + jobs + "'");
            }
            options.Jobs = static_cast<unsigned>(std::stoi(jobs));
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    if (shadow && options.Settings.MaskChoice != MaskType::Alpha) {
        throw UsageError("--shadow needs the alpha mask");
    }
    options.Settings.ShadowEnabled = shadow;
    if (!options.Help && options.Images.empty()) throw UsageError("no image given");
    return options;
}

// Inputs that give the same output file are converted one after another in
// command-line order, so the later one wins also when files run in parallel.
std::vector<std::vector<std::size_t>> GroupByOutput(const std::vector<std::string>& images,
                                                    const ConversionSettings& settings) {
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::filesystem::path, std::size_t> groupOf;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::error_code ignored;
        auto key = std::filesystem::absolute(OutputPathFor(images[i], settings), ignored).lexically_normal();
        const auto [it, added] = groupOf.try_emplace(key, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

int ConvertImages(const ConvertOptions& options) {
    std::vector<std::optional<std::string>> failures(options.Images.size());
    const auto groups = GroupByOutput(options.Images, options.Settings);
    // Threads left over when every file has one of its own go to the files.
    const std::size_t workers = std::min<std::size_t>(options.Jobs, groups.size());
    const ConversionThreads threads =
        options.Jobs >= 2 * workers ? ConversionThreads::Two : ConversionThreads::One;
    RunParallel(groups.size(), options.Jobs, [&](std::size_t group) {
        for (const std::size_t i : groups[group]) {
            try {
                ConvertFile(options.Images[i], options.Settings, threads);
            } catch (const std::bad_alloc&) {
                failures[i] = "not enough memory to convert this image";
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        }
    });

    int status = ExitSuccess;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (failures[i]) {
            std::cerr << FailureText(options.Images[i], *failures[i]) << "\n";
            status = ExitFailure;
        }
    }
    return status;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    return RunSubcommand<ConvertOptions>("convert", ConvertUsage, args, ParseConvertArguments, ConvertImages);
}

}  // namespace skarvo::cli
