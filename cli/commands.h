#pragma once

#include <string>
#include <vector>

#include "base/limits.h"

namespace skarvo::cli {

// Exit statuses of every subcommand.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;  // at least one file failed; the others were handled
inline constexpr int ExitUsage = 2;    // bad arguments; nothing was done

// Each subcommand receives the arguments after its own name; those that read
// sprites read them within the program's limits.
int RunConvert(const std::vector<std::string>& args);
int RunBuild(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args, const Limits& limits);
int RunDecode(const std::vector<std::string>& args, const Limits& limits);
int RunThumbnail(const std::vector<std::string>& args, const Limits& limits);

}  // namespace skarvo::cli
