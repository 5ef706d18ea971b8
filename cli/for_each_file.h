#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skarvo::cli {

// The per-file work of a command; a failure is an exception.
using FileAction = std::function<void(const std::string& file)>;

// Runs action on every file, one after another. Each failure is printed on
// stderr as "FILE: reason" and the other files still run. Returns
// ExitSuccess, or ExitFailure when any file failed.
int ForEachFile(const std::vector<std::string>& files, const FileAction& action);

}  // namespace skarvo::cli
