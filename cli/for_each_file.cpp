#include "cli/for_each_file.h"

#include <exception>
#include <iostream>
#include <mutex>
#include <numeric>
#include <optional>

#include "base/failure_text.h"
#include "cli/commands.h"

namespace skarvo::cli {
namespace {

// Failures in the order of files, whatever order the files end in: a
// failure is printed once every file before it has ended.
class FailureReport {
public:
    explicit FailureReport(std::size_t files) : failures_(files), ended_(files, false) {}

    void Ended(std::size_t file, std::optional<std::string> failure) {
        const std::scoped_lock lock(mutex_);
        failed_ = failed_ || failure.has_value();
        failures_[file] = std::move(failure);
        ended_[file] = true;
        while (printed_ < ended_.size() && ended_[printed_]) Print(printed_++);
    }

    bool AnyFailed() const { return failed_; }

private:
    void Print(std::size_t file) const {
        if (failures_[file]) std::cerr << *failures_[file] << "\n";
    }

    std::mutex mutex_;
    std::vector<std::optional<std::string>> failures_;
    std::vector<bool> ended_;
    std::size_t printed_ = 0;
    bool failed_ = false;
};

}  // namespace

int ForEachFile(const std::vector<std::string>& files, const std::vector<std::vector<std::size_t>>& groups,
                ThreadPool& pool, const FileAction& action) {
    FailureReport report(files.size());
    pool.Run(groups.size(), [&](std::size_t group) {
        for (const std::size_t file : groups[group]) {
            std::optional<std::string> failure;
            try {
                action(files[file]);
            } catch (...) {
                failure = FailureText(files[file], std::current_exception());
            }
            report.Ended(file, std::move(failure));
        }
    });
    return report.AnyFailed() ? ExitFailure : ExitSuccess;
}

int ForEachFile(const std::vector<std::string>& files, const FileAction& action) {
    std::vector<std::size_t> inOrder(files.size());
    std::iota(inOrder.begin(), inOrder.end(), std::size_t{0});
    ThreadPool callerAlone(1);
    return ForEachFile(files, {inOrder}, callerAlone, action);
}

}  // namespace skarvo::cli
