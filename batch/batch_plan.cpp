/*
 * Plans a batch before anything is converted, working on indexes into the file list instead of on
 * the files. GroupByOutput comes first, since CNameClashes needs its groups to tell a replaced
 * output from a clash. GroupBytes gives the sizes by which LargestFirst then reorders the groups;
 * files keep their indexes, so clashes found earlier still hold.
 */
#include "batch/batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/text_format.h"
#include "output/sprite_c_writer.h"

namespace skarvo {
namespace {

// The output path as one string per file. Only a path with "." or ".."
// parts, or doubled slashes, needs the slower normalising.
std::string OutputKey(const std::filesystem::path& folder, const std::string& output) {
    // "/." also matches a hidden file's name, which merely takes the slower path to the same key.
    const bool plain = output.find("//") == std::string::npos && output.find("/.") == std::string::npos &&
                       !output.starts_with("./") && !output.starts_with("../");
    if (plain && output.starts_with('/')) return output;
    if (plain && !folder.empty()) return folder.native() + (folder.native().ends_with('/') ? "" : "/") + output;
    return (folder / output).lexically_normal().native();
}

}  // namespace

std::vector<FileGroup> GroupByOutput(const std::vector<SpriteNames>& names) {
    std::vector<FileGroup> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    // Asked once: absolute() would ask the system for every file.
    std::error_code ignored;
    // On failure the folder is empty, and relative outputs are then keyed by their normalised
    // relative path.
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // groups.size() is the index the new group is about to get; a known key keeps its old one.
        // Outputs a, b, a give the groups {0, 2} and {1}.
        const auto [it, added] = groupOf.try_emplace(OutputKey(folder, names[i].OutputPath), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

std::vector<std::optional<std::size_t>> CNameClashes(const std::vector<SpriteNames>& names,
                                                     const std::vector<FileGroup>& groups,
                                                     const SettingsOf& settingsOf) {
    std::vector<std::size_t> groupOf(names.size());
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (const std::size_t file : groups[group]) groupOf[file] = group;
    }
    std::vector<std::optional<std::size_t>> clashes(names.size());
    std::unordered_map<std::string, std::size_t> firstWith;  // C identifier -> file
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Files of other formats neither claim a C name nor clash over one.
        if (FormatOf(settingsOf(i)) != OutputFormat::C) continue;
        // The first file keeps the name, so when files 0, 1 and 2 share one across three groups,
        // both 1 and 2 point to 0.
        const auto [first, added] = firstWith.try_emplace(CIdentifier(names[i].LabelName), i);
        if (!added && groupOf[first->second] != groupOf[i]) clashes[i] = first->second;
    }
    return clashes;
}

std::string CNameClashReason(const SpriteNames& names, const std::string& earlier) {
    return "its C names (made from \"" + CIdentifier(names.LabelName) +
           "\": the arrays and the include guard) would be those of " + Printable(earlier) +
           ", converted in the same call, so the two could not be used in one program; convert it on its own with "
           "--name to give it another name";
}

void LargestFirst(std::vector<FileGroup>& groups, const std::vector<uintmax_t>& bytes) {
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indexes, because bytes follows the groups' old positions: sizes 10, 30, 10 give the
    // order 1, 0, 2. Afterwards bytes no longer matches groups.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bytes[a] > bytes[b]; });
    std::vector<FileGroup> sorted;
    sorted.reserve(groups.size());
    for (const std::size_t group : order) sorted.push_back(std::move(groups[group]));
    groups = std::move(sorted);
}

uintmax_t GroupBytes(const FileGroup& group, const std::vector<std::string>& files) {
    uintmax_t bytes = 0;
    for (const std::size_t file : group) {
        std::error_code unreadable;
        const uintmax_t size = std::filesystem::file_size(files[file], unreadable);
        // On an error file_size returns the largest uintmax_t, which would wrap the sum.
        if (!unreadable) bytes += size;
    }
    return bytes;
}

}  // namespace skarvo
