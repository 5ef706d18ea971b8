#pragma once

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace skarvo::cli {

// Bad arguments: nothing is done, and the message points to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An option as given: "--name=value", and the short option shortWithValue
// followed directly by its value ("-j4"), carry their value inline.
struct OptionArgument {
    std::string Name;
    std::optional<std::string> InlineValue;
};

inline OptionArgument SplitOption(const std::string& arg, std::string_view shortWithValue) {
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    }
    if (arg.starts_with(shortWithValue) && arg.size() > shortWithValue.size()) {
        return {std::string(shortWithValue), arg.substr(shortWithValue.size())};
    }
    return {arg, std::nullopt};
}

// "PATH: reason"; most messages already begin with the path they are about.
inline std::string FailureText(const std::string& path, const std::string& message) {
    if (message.starts_with(path + ":")) return message;
    return path + ": " + message;
}

// Parses a subcommand's arguments into its options (which say whether --help
// was asked for), prints a usage error or the help text, or runs it.
template <typename Options, typename Parse, typename Run>
int RunSubcommand(std::string_view name, std::string_view help, const std::vector<std::string>& args, Parse parse,
                  Run run) {
    Options options;
    try {
        options = parse(args);
    } catch (const UsageError& error) {
        std::cerr << "skarvo-sprite " << name << ": " << error.what() << "\n"
                  << "Run 'skarvo-sprite " << name << " --help' for the options.\n";
        return ExitUsage;
    }
    if (options.Help) {
        std::cout << help;
        return ExitSuccess;
    }
    return run(options);
}

}  // namespace skarvo::cli
