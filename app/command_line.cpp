/*
 * Turns the arguments into an action and a list of paths, leaving argv as it is. Options in Qt's
 * table are passed over together with their values, so that a value is not taken for a path. Help,
 * version or the first faulty argument ends the reading at once.
 */
#include "app/command_line.h"

#include <string_view>

namespace skarvo {
namespace {

// The options that Qt takes from the command line of a widgets program on
// X11 or Wayland, and whether each takes the next argument as its value.
struct QtOption {
    // Without the leading dashes, which QtOptionNamed strips before comparing.
    std::string_view Name;
    bool TakesValue;
};

// An option missing from this table is refused as unknown before Qt can use it. Names must match
// whole, so the order does not matter.
constexpr QtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"display", true},
    {"name", true},
    {"geometry", true},
    {"title", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"visual", true},
    {"cmap", false},
    {"sync", false},
    {"qmljsdebugger", true},
    {"fontengine", true},
};

// Qt takes "-name" and "--name" alike, and "-style=NAME" for the options with a value.
const QtOption* QtOptionNamed(std::string_view argument, bool& valueAttached) {
    // Needs an argument that starts with "-", which the caller has checked. "--style=fusion"
    // becomes the name "style" with valueAttached true.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = argument.find('=');
    valueAttached = equals != std::string_view::npos;
    const std::string_view name = argument.substr(0, equals);
    for (const QtOption& option : QtOptions) {
        // An option without a value does not match when one is attached: "-sync=1" ends as
        // unknown.
        if (option.Name == name && (option.TakesValue || !valueAttached)) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

// The list of options here has to be kept in step with ReadWindowCommandLine by hand.
const char* const WindowUsage =
    "Usage: skarvo-sprite-converter [OPTIONS] [FOLDER | FILE...]\n"
    "\n"
    "Opens the window of the Skarvo sprite converter: choose a folder, select PNG, JPEG\n"
    "and BMP images, set the options and press Convert. Each sprite is written next to\n"
    "its image. Given a FOLDER, the window opens it; given FILEs, it opens their folder\n"
    "with them selected. The window needs a display (DISPLAY or WAYLAND_DISPLAY);\n"
    "skarvo-sprite converts the same way on the command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "  and the Qt toolkit's, such as -platform NAME and -style NAME\n";

WindowCommandLine ReadWindowCommandLine(int argc, const char* const argv[]) {
    WindowCommandLine line;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is a path, and so is everything after "--", which lets a file named "-a.png"
        // be given.
        if (optionsEnd || !argument.starts_with('-') || argument == "-") {
            line.Paths.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "-h" || argument == "--help") {
            // A fresh result, which drops the paths read so far. Later arguments go unread:
            // "--help --bogus" shows the help, while "--bogus --help" is an error.
            return {WindowCommandLine::Action::Help, {}, {}};
        } else if (argument == "--version") {
            return {WindowCommandLine::Action::Version, {}, {}};
        } else if (bool valueAttached = false; const QtOption* option = QtOptionNamed(argument, valueAttached)) {
            if (option->TakesValue && !valueAttached) {
                // A last argument such as "-style" has no value to follow it.
                if (i + 1 == argc) {
                    return {WindowCommandLine::Action::UsageError,
                            "option '" + std::string(argument) + "' needs a value",
                            {}};
                }
                // Skips the value whatever it looks like: in "-platform --help" the second word is
                // the platform's name, not a call for help.
                ++i;
            }
        } else {
            return {WindowCommandLine::Action::UsageError, "unknown option '" + std::string(argument) + "'", {}};
        }
    }
    return line;
}

}  // namespace skarvo
