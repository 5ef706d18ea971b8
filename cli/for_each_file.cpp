#include "cli/for_each_file.h"

#include <atomic>
#include <exception>
#include <iostream>
#include <mutex>
#include <numeric>

#include "base/failure_text.h"
#include "base/text_format.h"
#include "cli/commands.h"

namespace skarvo::cli {
namespace {

// Failures and warnings in the order of files, whatever order the files
// end in: a file's lines are printed once every file before it has ended.
class FailureReport {
public:
    explicit FailureReport(std::size_t files) : output_(files), lines_(files), ended_(files, false) {}

    void Ended(std::size_t file, std::string output, std::string lines, bool failed) {
        const std::scoped_lock lock(mutex_);
        failed_ = failed_ || failed;
        output_[file] = std::move(output);
        lines_[file] = std::move(lines);
        ended_[file] = true;
        for (; printed_ < ended_.size() && ended_[printed_]; ++printed_) {
            std::cout << output_[printed_];
            std::cerr << lines_[printed_];
        }
    }

    bool AnyFailed() const { return failed_; }

private:
    std::mutex mutex_;
    std::vector<std::string> output_;
    std::vector<std::string> lines_;
    std::vector<bool> ended_;
    std::size_t printed_ = 0;
    bool failed_ = false;
};

// Closes the spare threads once the last group has ended, however it ended.
class GroupsLeft {
public:
    GroupsLeft(std::size_t groups, SpareThreads* spareThreads) : left_(groups), spareThreads_(spareThreads) {
        if (groups == 0) Close();
    }

    class Ending {
    public:
        explicit Ending(GroupsLeft& groups) : groups_(groups) {}
        ~Ending() {
            if (--groups_.left_ == 0) groups_.Close();
        }
        Ending(const Ending&) = delete;
        Ending& operator=(const Ending&) = delete;

    private:
        GroupsLeft& groups_;
    };

private:
    void Close() {
        if (spareThreads_ != nullptr) spareThreads_->Close();
    }

    std::atomic<std::size_t> left_;
    SpareThreads* spareThreads_;
};

}  // namespace

int ForEachFile(const std::vector<std::string>& files, const std::vector<std::vector<std::size_t>>& groups,
                ThreadPool& pool, const WarningFileAction& action, SpareThreads* spareThreads) {
    FailureReport report(files.size());
    GroupsLeft groupsLeft(groups.size(), spareThreads);
    // The pool hands out tasks in order: those past the groups go to the
    // threads that find no group left.
    const std::size_t lenders = spareThreads != nullptr ? pool.Threads() - 1 : 0;
    pool.Run(groups.size() + lenders, [&](std::size_t group) {
        if (group >= groups.size()) {
            spareThreads->Lend();
            return;
        }
        const GroupsLeft::Ending ending(groupsLeft);
        for (const std::size_t file : groups[group]) {
            std::string output;
            std::string lines;
            bool failed = false;
            try {
                const FileReport said = action(file);
                if (!said.Output.empty()) output = Printable(said.Output) + "\n";
                for (const std::string& warning : said.Warnings) {
                    lines += Printable(files[file] + ": " + warning) + "\n";
                }
            } catch (...) {
                lines = FailureText(files[file], std::current_exception()) + "\n";
                failed = true;
            }
            report.Ended(file, std::move(output), std::move(lines), failed);
        }
    });
    return report.AnyFailed() ? ExitFailure : ExitSuccess;
}

int ForEachFile(const std::vector<std::string>& files, const FileAction& action) {
    std::vector<std::size_t> inOrder(files.size());
    std::iota(inOrder.begin(), inOrder.end(), std::size_t{0});
    ThreadPool callerAlone(1);
    return ForEachFile(files, {inOrder}, callerAlone, [&](std::size_t file) {
        action(files[file]);
        return FileReport{};
    });
}

}  // namespace skarvo::cli
