#include "batch/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "base/error.h"

namespace skarvo {
namespace {

// Threads that each run body, as many as the system gives up to the number
// asked for. They are joined when it goes.
class Crew {
public:
    Crew(std::size_t threads, const ThreadStarter& start, const std::function<void()>& body) {
        try {
            for (std::size_t i = 0; i < threads; ++i) threads_.push_back(start(body));
        } catch (const std::system_error&) {
            // The system refuses more threads (a process limit, as in
            // containers): those started already do the work.
        } catch (const std::bad_alloc&) {
            // Likewise when there is no memory for another one.
        }
    }

    std::size_t Size() const { return threads_.size(); }

private:
    std::vector<std::jthread> threads_;
};

// The files' results, handed to the report in the order of the files
// whatever order they end in.
class ResultsInOrder {
public:
    explicit ResultsInOrder(std::size_t files) : results_(files) {}

    void Put(std::size_t file, FileResult result) {
        const std::scoped_lock lock(mutex_);
        results_[file] = std::move(result);
        if (file == next_) ready_.notify_one();
    }

    // Reports the files whose turn has come; with wait, every file, waiting
    // for each to end.
    void Deliver(BatchReport& report, bool wait) {
        std::unique_lock lock(mutex_);
        while (next_ < results_.size()) {
            if (!results_[next_]) {
                if (!wait) return;
                ready_.wait(lock, [this] { return results_[next_].has_value(); });
            }
            const FileResult result = *std::exchange(results_[next_], std::nullopt);
            const std::size_t file = next_++;
            lock.unlock();
            report.FileEnded(file, result);
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;  // the next file to report has ended
    std::vector<std::optional<FileResult>> results_;
    std::size_t next_ = 0;
};

// One run of a batch, from planning to the last report.
class OneRun {
public:
    OneRun(const std::vector<std::string>& files, const SettingsOf& settingsOf, const BatchOptions& options,
           std::stop_token stop)
        : files_(files),
          settingsOf_(settingsOf),
          options_(options),
          stop_(std::move(stop)),
          memory_(options.Limits),
          results_(files.size()) {}

    void Run(BatchReport& report) {
        // Each file named once: its output, its label and its C names.
        names_.reserve(files_.size());
        for (std::size_t i = 0; i < files_.size(); ++i) names_.push_back(NameSprite(files_[i], settingsOf_(i)));
        groups_ = GroupByOutput(names_);
        clashes_ = CNameClashes(names_, groups_, settingsOf_);
        const std::size_t wanted = std::min<std::size_t>(options_.Jobs, groups_.size());
        // One thread converts in the given order: nothing waits on a large file.
        if (wanted > 1) LargestFirst(groups_, SizesOnThreads(wanted));
        groupsLeft_ = groups_.size();
        std::latch go(1);
        const Crew helpers(wanted > 1 ? wanted - 1 : 0, options_.Start, [&] {
            go.wait();
            ConvertGroups();
        });
        // Threads left over when every file has one of its own go to the
        // files; none are left when the system refused some.
        const bool allStarted = helpers.Size() + 1 >= wanted;
        share_.Threads = allStarted && options_.Jobs >= 2 * wanted ? ConversionThreads::Two : ConversionThreads::One;
        share_.Memory = &memory_;
        share_.Spare = helpers.Size() > 0 ? &spare_ : nullptr;
        share_.Temporaries = options_.Temporaries;
        go.count_down();
        // This thread converts too, and between its files reports those
        // whose turn has come; then it waits for the rest.
        ConvertGroups([&] { results_.Deliver(report, false); });
        results_.Deliver(report, true);
    }

private:
    // The groups' bytes, read on up to threads threads, as a batch of
    // thousands of small files would otherwise wait for them on one.
    std::vector<uintmax_t> SizesOnThreads(std::size_t threads) {
        std::vector<uintmax_t> bytes(groups_.size());
        constexpr std::size_t groupsPerTask = 64;
        std::atomic<std::size_t> nextTask = 0;
        const auto read = [&] {
            for (std::size_t task; (task = nextTask++) * groupsPerTask < groups_.size();) {
                const std::size_t end = std::min(groups_.size(), (task + 1) * groupsPerTask);
                for (std::size_t group = task * groupsPerTask; group < end; ++group) {
                    bytes[group] = GroupBytes(groups_[group], files_);
                }
            }
        };
        const Crew helpers(threads - 1, options_.Start, read);
        read();
        return bytes;
    }

    // A thread's part: groups until none is left, then the second thread of
    // files still converting until every group has ended.
    void ConvertGroups(const std::function<void()>& afterEachGroup = {}) {
        for (std::size_t group; (group = nextGroup_++) < groups_.size();) {
            ConvertGroup(groups_[group]);
            if (--groupsLeft_ == 0) spare_.Close();
            if (afterEachGroup) afterEachGroup();
        }
        if (share_.Spare != nullptr) spare_.Lend();
    }

    void ConvertGroup(const FileGroup& group) {
        for (const std::size_t file : group) results_.Put(file, Convert(file));
    }

    FileResult Convert(std::size_t file) {
        if (stop_.stop_requested()) return {.Ended = FileResult::Outcome::Cancelled};
        try {
            if (clashes_[file]) throw Error(CNameClashReason(names_[file], files_[*clashes_[file]]));
            return {.Files = options_.Convert(files_[file], names_[file], settingsOf_(file), share_, options_.Limits)};
        } catch (...) {
            return {.Ended = FileResult::Outcome::Failed, .Failure = std::current_exception()};
        }
    }

    const std::vector<std::string>& files_;
    const SettingsOf& settingsOf_;
    const BatchOptions& options_;
    const std::stop_token stop_;
    std::vector<SpriteNames> names_;
    std::vector<FileGroup> groups_;  // largest first
    std::vector<std::optional<std::size_t>> clashes_;
    MemoryBudget memory_;
    SpareThreads spare_;
    BatchShare share_;
    std::atomic<std::size_t> nextGroup_ = 0;
    std::atomic<std::size_t> groupsLeft_ = 0;
    ResultsInOrder results_;
};

}  // namespace

ConvertedFiles ConvertBatchFile(const std::string& image, const SpriteNames& names, const ConversionSettings& settings,
                                const BatchShare& share, const Limits& limits) {
    return ConvertFile(image, names, settings, share, limits);
}

std::jthread StartThread(std::function<void()> body) { return std::jthread(std::move(body)); }

BatchRunner::BatchRunner(std::vector<std::string> files, SettingsOf settingsOf, BatchOptions options)
    : files_(std::move(files)), settingsOf_(std::move(settingsOf)), options_(std::move(options)) {}

BatchRunner::~BatchRunner() { Stop(); }

void BatchRunner::Run(BatchReport& report) { OneRun(files_, settingsOf_, options_, stop_.get_token()).Run(report); }

void BatchRunner::Start(BatchReport& report) {
    try {
        started_ = options_.Start([this, &report] { Run(report); });
    } catch (const std::system_error&) {
        Run(report);
    } catch (const std::bad_alloc&) {
        Run(report);
    }
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace skarvo
