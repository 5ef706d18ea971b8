#pragma once

#include <iostream>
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
