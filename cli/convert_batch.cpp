#include "cli/convert_batch.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/error.h"
#include "base/failure_text.h"
#include "base/text_format.h"
#include "cli/commands.h"
#include "cli/for_each_file.h"
#include "cli/thread_pool.h"
#include "job/conversion_job.h"
#include "job/sprite_names.h"
#include "output/sprite_c_writer.h"

namespace skarvo::cli {
namespace {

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
// their order, so the later one wins also when files run in parallel.
std::vector<std::vector<std::size_t>> GroupByOutput(const std::vector<SpriteNames>& names) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    // Asked once: absolute() would ask the system for every file.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto [it, added] = groupOf.try_emplace(OutputKey(folder, names[i].OutputPath), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

// C arrays and include guards are named after the label name, so two files
// of one call whose names would be the same cannot be used in one program:
// the later one fails, whatever order the files convert in. Files of one
// group share an output, which the later replaces: no clash. Gives each
// failing file the earlier one it clashes with.
std::unordered_map<std::string, std::string> CNameClashes(const std::vector<std::string>& images,
                                                          const std::vector<SpriteNames>& names,
                                                          const std::vector<std::vector<std::size_t>>& groups,
                                                          const SettingsOf& settingsOf) {
    std::unordered_map<std::string, std::string> clashes;
    std::vector<std::size_t> groupOf(images.size());
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (const std::size_t image : groups[group]) groupOf[image] = group;
    }
    std::unordered_map<std::string, std::size_t> firstWith;  // C identifier -> image
    for (std::size_t i = 0; i < images.size(); ++i) {
        const ConversionSettings& settings = settingsOf(images[i]);
        if (FormatOf(settings) != OutputFormat::C) continue;
        const auto [first, added] = firstWith.try_emplace(CIdentifier(names[i].LabelName), i);
        if (!added && groupOf[first->second] != groupOf[i]) clashes.try_emplace(images[i], images[first->second]);
    }
    return clashes;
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

}  // namespace

int ConvertBatch(const std::vector<std::string>& images, const SettingsOf& settingsOf, unsigned jobs,
                 TemporaryFiles& temporaries, const ConvertedImage& converted) {
    // Each image named once: its output, its label and its C names.
    std::vector<SpriteNames> names;
    names.reserve(images.size());
    for (const std::string& image : images) names.push_back(NameSprite(image, settingsOf(image)));
    auto groups = GroupByOutput(names);
    const auto clashes = CNameClashes(images, names, groups, settingsOf);
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(jobs, groups.size()));
    ThreadPool pool(workers);
    // One thread converts in the given order: nothing waits on a large file.
    if (workers > 1) LargestFirst(groups, images, pool);
    // Threads left over when every file has one of its own go to the files;
    // none are left when the system refused some of the pool's.
    const ConversionThreads threads =
        pool.Threads() == workers && jobs >= 2 * workers ? ConversionThreads::Two : ConversionThreads::One;
    // The files converting at the same time share the memory available now,
    // and a thread that has no file left joins one that is still converting.
    MemoryBudget memory;
    SpareThreads spareThreads;
    const BatchShare batch{threads, &memory, &spareThreads, &temporaries};
    const int status = ForEachFile(
        images, groups, pool,
        [&](std::size_t i) {
            const std::string& image = images[i];
            if (const auto clash = clashes.find(image); clash != clashes.end()) {
                const std::string identifier = CIdentifier(names[i].LabelName);
                throw Error("its C names (made from \"" + identifier +
                            "\": the arrays and the include guard) would be those of " + Printable(clash->second) +
                            ", converted in the same call, so the two could not be used in one program; convert it "
                            "on its own with --name to give it another name");
            }
            const ConvertedFiles files = ConvertFile(image, names[i], settingsOf(image), batch);
            FileReport report;
            if (converted) report.Output = converted(image, files.Written);
            for (const std::string& leftOver : files.LeftOver) {
                report.Warnings.push_back(
                    leftOver + " is from an earlier run: its frame is fully transparent now and was left out");
            }
            return report;
        },
        &spareThreads);
    // After the last rename: the sprites are on the disk when the command returns.
    try {
        temporaries.SyncFolders();
    } catch (const Error& error) {
        std::cerr << FailureText(error.Path(), std::current_exception()) << "\n";
        return ExitFailure;
    }
    return status;
}

}  // namespace skarvo::cli
