#pragma once

#include <string>
#include <vector>

namespace skarvo {

// What the window's command line asks for. Qt's own options are left in
// place for Qt to take; everything else that starts with "-" is refused.
struct WindowCommandLine {
    enum class Action { Open, Help, Version, UsageError };
    Action Asked = Action::Open;
    // For a usage error, what is wrong, naming the argument.
    std::string Problem;
    // A folder, or files, as given.
    std::vector<std::string> Paths;
};

WindowCommandLine ReadWindowCommandLine(int argc, const char* const argv[]);

// The usage text that --help prints.
extern const char* const WindowUsage;

}  // namespace skarvo
