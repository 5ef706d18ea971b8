// The bash completion offers each command's options as its --help lists them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/run_program.h"

namespace skarvo {
namespace {

std::string Completion() {
    std::ifstream in(SKARVO_BASH_COMPLETION);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every option at the start of a line of a command's --help, both spellings.
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    const std::regex line(R"(^  (-[-a-z0-9]+)(?: [^ ,\n]+)?(?:, (-[-a-z0-9]+))?)", std::regex::multiline);
    for (auto it = std::sregex_iterator(help.begin(), help.end(), line); it != std::sregex_iterator(); ++it) {
        for (std::size_t group = 1; group <= 2; ++group) {
            if ((*it)[group].matched) options.insert((*it)[group]);
        }
    }
    return options;
}

// The words the completion offers for a word starting with "-" after the command.
std::set<std::string> CompletedOptions(const std::string& completion, const std::string& command) {
    const std::size_t branch = completion.find("        " + command + ")\n");
    if (branch == std::string::npos) return {};
    const std::size_t dash = completion.find("if [[ $cur == -* ]]", branch);
    const std::size_t start = completion.find("compgen -W '", dash) + 12;
    std::istringstream words(completion.substr(start, completion.find('\'', start) - start));
    std::set<std::string> options;
    for (std::string word; words >> word;) options.insert(word);
    return options;
}

TEST(BashCompletion, OffersExactlyTheOptionsOfEachCommandsHelp) {
    const std::string completion = Completion();
    ASSERT_FALSE(completion.empty());
    for (const std::string command : {"convert", "build", "info", "decode", "thumbnail"}) {
        const auto help = test::RunSkarvoSprite({command, "--help"});
        ASSERT_EQ(help.Status, 0) << command;
        EXPECT_EQ(CompletedOptions(completion, command), HelpOptions(help.Out)) << command;
    }
}

}  // namespace
}  // namespace skarvo
