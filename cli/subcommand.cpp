#include "cli/subcommand.h"

#include <cstring>

namespace skarvo::cli {
namespace {

// The long options whose names begin with name, as getopt_long accepts
// an unambiguous abbreviation.
int CountMatches(const option* longOptions, std::string_view name) {
    int matches = 0;
    for (const option* entry = longOptions; entry->name != nullptr; ++entry) {
        if (entry->name == name) return 1;
        if (std::string_view(entry->name).starts_with(name)) ++matches;
    }
    return matches;
}

// getopt_long's complaint ('?' or ':') about element, put in our words.
UsageError BadOption(int complaint, std::string_view element, const option* longOptions, std::string_view valueWords) {
    if (element.starts_with("--")) {
        const std::string name(element.substr(0, element.find('=')));
        if (complaint == ':') return UsageError("option " + name + " needs " + std::string(valueWords));
        // getopt_long names the option it found in optopt, and leaves 0 when it found none.
        if (optopt != 0) return UsageError("option " + name + " takes no value");
        if (CountMatches(longOptions, std::string_view(name).substr(2)) > 1) {
            return UsageError("option " + name + " is ambiguous");
        }
        return UsageError("unknown option " + name);
    }
    const std::string name = std::string("-") + static_cast<char>(optopt);
    if (complaint == ':') return UsageError("option " + name + " needs " + std::string(valueWords));
    return UsageError("unknown option " + name);
}

}  // namespace

std::vector<std::string> ReadOptions(const std::vector<std::string>& args, const char* shortOptions,
                                     const option* longOptions, const OptionHandler& onOption,
                                     std::string_view valueWords) {
    std::vector<std::string> files;
    const auto untyped = [&](int code, const char* value, std::string_view) { onOption(code, value); };
    for (const std::size_t at : ReadOptionsAt(args, shortOptions, longOptions, untyped, valueWords)) {
        files.push_back(args[at]);
    }
    return files;
}

std::vector<std::size_t> ReadOptionsAt(const std::vector<std::string>& args, const char* shortOptions,
                                       const option* longOptions, const TypedOptionHandler& onOption,
                                       std::string_view valueWords) {
    // getopt_long wants a program name first and may write to the elements.
    std::vector<std::string> elements{"skarvo-sprite"};
    elements.insert(elements.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& element : elements) argv.push_back(element.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(elements.size());

    // "-": files come back in their place among the options (code 1), also
    // with POSIXLY_CORRECT set; ":": a missing value is told apart from an
    // unknown option. getopt_long keeps its place in globals: optind = 0
    // starts a new scan, opterr = 0 keeps its own messages quiet.
    const std::string optionString = std::string("-:") + shortOptions;
    optind = 0;
    opterr = 0;
    std::vector<std::size_t> files;
    for (;;) {
        // The element getopt_long is about to look at, for naming a bad option.
        const int current = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv.data(), optionString.c_str(), longOptions, nullptr);
        if (code == -1) break;
        if (code == 1) {
            // A file is always a whole element of its own.
            files.push_back(static_cast<std::size_t>(current - 1));
        } else if (code == '?' || code == ':') {
            throw BadOption(code, argv[current], longOptions, valueWords);
        } else {
            // The element holds the option: a short one's value may follow in
            // the next, and optind moves only once a bundle of letters is done.
            const std::string_view element = argv[current];
            const std::string typed = element.starts_with("--") ? std::string(element.substr(0, element.find('=')))
                                                                : std::string("-") + static_cast<char>(code);
            onOption(code, optarg, typed);
        }
    }
    // What follows "--".
    for (int i = optind; i < argc; ++i) files.push_back(static_cast<std::size_t>(i - 1));
    return files;
}

}  // namespace skarvo::cli
