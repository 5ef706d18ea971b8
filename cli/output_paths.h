#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_settings.h"

namespace skarvo::cli {

// The files a command may write, for SignalCleanup, which finds the folders
// of their temporary files only when a signal comes. Conversion knows its
// outputs once its options are read: one name per output. The other commands
// are asked before their options are read, so every argument counts as a file
// name, also an option or its value: a name too many costs nothing, as only
// this process's own temporary files are ever removed.
std::vector<std::string> ConvertOutputPaths(const std::vector<std::string>& images, const ConversionSettings& settings);
std::vector<std::string> DecodeOutputPaths(const std::vector<std::string>& args);

}  // namespace skarvo::cli
