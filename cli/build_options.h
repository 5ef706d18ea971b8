/*
 * Gives the build command's options as getopt tables, with codes for the long-only ones counting
 * up from FirstCommandOption. ParseBuildList reads list lines with the same tables, so it
 * recognises these options and refuses them by their codes, 'j' and 'h' included.
 */
#pragma once

#include <getopt.h>

#include "cli/convert_options.h"

namespace skarvo::cli {

// The build command's own options, which a build list refuses.
enum : int {
    ForceOption = FirstCommandOption,
    DryRunOption,
    WatchOption,
    DepfileOption,
    ListOutputsOption,
    Print0Option
};

inline constexpr option BuildLongOptions[] = {
    {"jobs", required_argument, nullptr, 'j'},
    {"force", no_argument, nullptr, ForceOption},
    {"dry-run", no_argument, nullptr, DryRunOption},
    {"watch", no_argument, nullptr, WatchOption},
    {"depfile", required_argument, nullptr, DepfileOption},
    {"list-outputs", no_argument, nullptr, ListOutputsOption},
    {"print0", no_argument, nullptr, Print0Option},
    {"help", no_argument, nullptr, 'h'},
};
inline constexpr const char* BuildShortOptions = "hj:";

}  // namespace skarvo::cli
