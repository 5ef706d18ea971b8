/*
 * Holds the manual page against the program's own --help. Regular expressions pull the option
 * names of each command out of both texts into sets, where order and repeats do not count, and the
 * sets must be equal, so an option found in only one of them fails. A second test takes the
 * command names from the general help and looks for a section and a synopsis line for each in the
 * page.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/run_program.h"

namespace skarvo {
namespace {

// The page as the build makes and installs it.
std::string ManualPage() {
    std::ifstream in(SKARVO_MANUAL_PAGE);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The options a command's --help lists, one or two spellings at the start of each line.
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    const std::regex line(R"(^  (-[-a-z]+)(?: [^ ,\n]+)?(?:, (-[-a-z]+))?)", std::regex::multiline);
    for (auto it = std::sregex_iterator(help.begin(), help.end(), line); it != std::sregex_iterator(); ++it) {
        for (std::size_t group = 1; group <= 2; ++group) {
            // A line with one spelling leaves group 2 unmatched. --help is left out, so a section
            // that lists it under .TP fails the comparison.
            if ((*it)[group].matched && (*it)[group] != "--help") options.insert((*it)[group]);
        }
    }
    return options;
}

// The options a command's section of the manual page lists under .TP.
std::set<std::string> ManualOptions(const std::string& page, const std::string& command) {
    const std::size_t start = page.find(".SS " + command + "\n");
    if (start == std::string::npos) return {};
    // The section runs to the next .SS or .SH; for the last one end is npos, and substr stops at
    // the end of the page.
    const std::size_t end = page.find("\n.S", start + 1);
    const std::string section = page.substr(start, end - start);
    std::set<std::string> options;
    // Only the line after .TP is searched, so options mentioned in descriptions do not count.
    const std::regex entry(R"(\.TP\n[^\n]*)");
    // The page writes hyphens as \-, so --x-origin stands as \-\-x\-origin; the replacement below
    // turns each one back.
    const std::regex option(R"(\\-(\\-)?[a-z][-a-z\\]*)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string text = it->str();
        for (auto o = std::sregex_iterator(text.begin(), text.end(), option); o != std::sregex_iterator(); ++o) {
            options.insert(std::regex_replace(o->str(), std::regex(R"(\\-)"), "-"));
        }
    }
    return options;
}

TEST(ManualPage, ListsExactlyTheOptionsOfEachCommandsHelp) {
    const std::string page = ManualPage();
    ASSERT_FALSE(page.empty());
    for (const std::string command : {"convert", "build", "info", "decode", "thumbnail"}) {
        const auto help = test::RunSkarvoSprite({command, "--help"});
        ASSERT_EQ(help.Status, 0) << command;
        const std::set<std::string> helpOptions = HelpOptions(help.Out);
        // Without this, a help text the expression cannot read would equal a missing section, both
        // being empty sets.
        EXPECT_FALSE(helpOptions.empty()) << command;
        EXPECT_EQ(ManualOptions(page, command), helpOptions) << command;
    }
}

TEST(ManualPage, HasASectionForEveryCommandOfTheProgramsHelp) {
    const std::string page = ManualPage();
    const auto help = test::RunSkarvoSprite({"--help"});
    ASSERT_EQ(help.Status, 0);
    const std::size_t commands = help.Out.find("Commands:\n");
    ASSERT_NE(commands, std::string::npos) << help.Out;
    // The list ends at the first blank line, so indented words further down are not taken for
    // commands.
    const std::string list = help.Out.substr(commands, help.Out.find("\n\n", commands) - commands);
    const std::regex line(R"(^  ([a-z]+) )", std::regex::multiline);
    int count = 0;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it, ++count) {
        EXPECT_NE(page.find(".SS " + (*it)[1].str() + "\n"), std::string::npos) << (*it)[1].str();
        EXPECT_NE(page.find(".B skarvo-sprite " + (*it)[1].str() + "\n"), std::string::npos) << (*it)[1].str();
    }
    // If no line matched, the loop would check nothing and the test would still pass.
    EXPECT_GT(count, 0) << help.Out;
}

}  // namespace
}  // namespace skarvo
