#include "app/batch_conversion.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "job/conversion_job.h"
#include "job/sprite_names.h"

namespace skarvo {
namespace {

// Files that write the same sprite file, in the given order; the groups in
// the order of their first file.
std::vector<std::vector<std::size_t>> GroupByOutput(const std::vector<std::string>& files,
                                                    const ConversionSettings& settings) {
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::string, std::size_t> groupOf;
    for (std::size_t file = 0; file < files.size(); ++file) {
        const auto [it, added] = groupOf.try_emplace(OutputPathFor(files[file], settings), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(file);
    }
    return groups;
}

// The groups with the most bytes to read first, so that no core is left
// converting a large file alone at the end. A file that cannot be read
// counts as empty: it fails at once.
void LargestFirst(std::vector<std::vector<std::size_t>>& groups, const std::vector<std::string>& files) {
    std::vector<std::pair<std::uintmax_t, std::vector<std::size_t>>> sized;
    sized.reserve(groups.size());
    for (std::vector<std::size_t>& group : groups) {
        std::uintmax_t bytes = 0;
        for (const std::size_t file : group) {
            std::error_code unreadable;
            const std::uintmax_t size = std::filesystem::file_size(files[file], unreadable);
            bytes += unreadable ? 0 : size;
        }
        sized.emplace_back(bytes, std::move(group));
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i] = std::move(sized[i].second);
    }
}

}  // namespace

void BatchConversion::ConvertOneFile(const std::string& file, const ConversionSettings& settings,
                                     ConversionThreads threads, MemoryBudget& memory) {
    ConvertFile(file, settings, {.Threads = threads, .Memory = &memory});
}

BatchConversion::BatchConversion(std::vector<std::string> files, ConversionSettings settings, FileConverter convert)
    : files_(std::move(files)),
      settings_(std::move(settings)),
      convert_(std::move(convert)),
      groups_(GroupByOutput(files_, settings_)) {
    LargestFirst(groups_, files_);
}

BatchConversion::~BatchConversion() { Cancel(); }

void BatchConversion::Start() {
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    const auto wanted = static_cast<unsigned>(std::min<std::size_t>(cores, groups_.size()));
    // Cores left over when every file has one of its own go to the files.
    threads_ = cores >= 2 * wanted ? ConversionThreads::Two : ConversionThreads::One;
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the work goes on with the threads there are
        }
    }
    if (workers_.empty() && !groups_.empty()) {
        Work();
    }
}

void BatchConversion::Work() {
    const std::stop_token stop = stop_.get_token();
    for (std::size_t group; (group = nextGroup_++) < groups_.size();) {
        for (const std::size_t file : groups_[group]) {
            const int index = static_cast<int>(file);
            if (stop.stop_requested()) {
                emit FileEnded(index, Outcome::Cancelled, Failure{files_[file], {}});
                continue;
            }
            try {
                convert_(files_[file], settings_, threads_, memory_);
                emit FileEnded(index, Outcome::Converted, Failure{});
            } catch (...) {
                emit FileEnded(index, Outcome::Failed, DescribeFailure(files_[file], std::current_exception()));
            }
        }
    }
}

}  // namespace skarvo
