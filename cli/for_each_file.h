#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/thread_pool.h"
#include "conversion/spare_threads.h"

namespace skarvo::cli {

// The per-file work of a command; a failure is an exception.
using FileAction = std::function<void(const std::string& file)>;
// The same, returning warnings about the file that do not fail it.
using WarningFileAction = std::function<std::vector<std::string>(const std::string& file)>;

// Runs action on every file, the files of each group one after another in
// their order and the groups at the same time on the pool's threads, started
// in the order of groups. Each failure is printed on stderr as "FILE:
// reason", in the order of files, as soon as the files before it are done.
// The groups hold every index into files exactly once. A thread that finds
// no group left lends itself to spareThreads, if given, until every group
// has ended. Returns ExitSuccess, or ExitFailure when any file failed.
int ForEachFile(const std::vector<std::string>& files, const std::vector<std::vector<std::size_t>>& groups,
                ThreadPool& pool, const WarningFileAction& action, SpareThreads* spareThreads = nullptr);

// The same, one file after another on the calling thread.
int ForEachFile(const std::vector<std::string>& files, const FileAction& action);

}  // namespace skarvo::cli
