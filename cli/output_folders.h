#pragma once

#include <string>
#include <vector>

namespace skarvo::cli {

// The folders where a command given these arguments may keep temporary
// output files, each once, for SignalCleanup. Every argument counts as a
// file name, also an option or its value: a folder too many costs nothing,
// as only this process's own temporary files are ever removed there.
std::vector<std::string> ConvertOutputFolders(const std::vector<std::string>& args);
std::vector<std::string> DecodeOutputFolders(const std::vector<std::string>& args);

}  // namespace skarvo::cli
