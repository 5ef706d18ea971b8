#pragma once

#include <getopt.h>

#include <cstddef>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "conversion/check_settings.h"

namespace skarvo::cli {

// Bad arguments: nothing is done, and the message points to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a command's option switch receives: the option's code (the short
// option's letter, or the value of its longOptions entry) and its value,
// nullptr for an option without one.
using OptionHandler = std::function<void(int code, const char* value)>;
// The same, with the option as it was typed, for naming it in a message:
// "--jobs" for "--jobs=2", "--forc" for an abbreviation of --force, "-j"
// for "-j2" or a letter of "-hj2".
using TypedOptionHandler = std::function<void(int code, const char* value, std::string_view typed)>;

// Reads a command's arguments with getopt_long and hands each option to
// onOption, in command-line order; returns the other arguments, the files,
// in their order ("--" ends the options). longOptions ends with an entry of
// zeros. A missing value is "option X needs " + valueWords.
std::vector<std::string> ReadOptions(const std::vector<std::string>& args, const char* shortOptions,
                                     const option* longOptions, const OptionHandler& onOption,
                                     std::string_view valueWords = "a value");

// The same, telling onOption each option as it was typed, and returning
// where the files are among args.
std::vector<std::size_t> ReadOptionsAt(const std::vector<std::string>& args, const char* shortOptions,
                                       const option* longOptions, const TypedOptionHandler& onOption,
                                       std::string_view valueWords = "a value");

// Parses a subcommand's arguments into its options (which say whether --help
// was asked for), prints a usage error (UsageError or SettingsError) or the
// help text, or runs it.
template <typename Options, typename Parse, typename Run>
int RunSubcommand(std::string_view name, std::string_view help, const std::vector<std::string>& args, Parse parse,
                  Run run) {
    const auto usageError = [&](const std::exception& error) {
        std::cerr << "skarvo-sprite " << name << ": " << error.what() << "\n"
                  << "Run 'skarvo-sprite " << name << " --help' for the options.\n";
        return ExitUsage;
    };
    Options options;
    try {
        options = parse(args);
    } catch (const UsageError& error) {
        return usageError(error);
    } catch (const SettingsError& error) {
        return usageError(error);
    }
    if (options.Help) {
        std::cout << help;
        return ExitSuccess;
    }
    return run(options);
}

}  // namespace skarvo::cli
