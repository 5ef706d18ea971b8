#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/thread_pool.h"
#include "conversion/spare_threads.h"

namespace skarvo::cli {

// The per-file work of a command; a failure is an exception.
using FileAction = std::function<void(const std::string& file)>;
// What the work on one file has to say besides failing: warnings that do not
// fail it, and a line for standard output.
struct FileReport {
    FileReport(std::vector<std::string> warnings = {}, std::string output = {})  // NOLINT: implicit on purpose
        : Warnings(std::move(warnings)), Output(std::move(output)) {}
    std::vector<std::string> Warnings;
    std::string Output;
};
// The per-file work of a command that reports on the file, given its index
// in the files.
using WarningFileAction = std::function<FileReport(std::size_t file)>;

// Runs action on every file, the files of each group one after another in
// their order and the groups at the same time on the pool's threads, started
// in the order of groups. Each failure is printed on stderr as "FILE:
// reason", in the order of files, as soon as the files before it are done;
// so are the warnings and the output line, which only this prints while the
// threads run, so that no two threads write to one stream at once.
// The groups hold every index into files exactly once. A thread that finds
// no group left lends itself to spareThreads, if given, until every group
// has ended. Returns ExitSuccess, or ExitFailure when any file failed.
int ForEachFile(const std::vector<std::string>& files, const std::vector<std::vector<std::size_t>>& groups,
                ThreadPool& pool, const WarningFileAction& action, SpareThreads* spareThreads = nullptr);

// The same, one file after another on the calling thread.
int ForEachFile(const std::vector<std::string>& files, const FileAction& action);

}  // namespace skarvo::cli
