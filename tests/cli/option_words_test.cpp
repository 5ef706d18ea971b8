// The words of the options that pick one of a few values, wherever the
// command line spells them, against the one table they come from; and the
// settings lines of a build state, pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_options.h"
#include "cli/subcommand.h"
#include "conversion/option_words.h"
#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using cli::ApplyConversionOption;
using cli::ConversionOptionWords;
using Words = std::vector<std::string>;

// A file that cannot be opened gives an empty string, so callers assert that the text is not empty
// or compare what they find in it with something that is not.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename Table>
Words TableWords(const Table& table) {
    // Copies the words in table order, which the tests below compare as well as the words
    // themselves.
    Words words;
    for (const auto& entry : table) words.emplace_back(entry.Word);
    return words;
}

// The pieces of text between separators, where each separator may be any of these.
Words Split(std::string text, const std::vector<std::string>& separators) {
    // Cuts at whichever separator comes first, then goes on with the rest. With ", " and " or ",
    // the text "a, b or c" is cut at 1 to leave "b or c", then at 1 again to leave "c", which has
    // no separator and ends the list. Empty text gives one empty piece.
    Words pieces;
    while (true) {
        std::size_t at = std::string::npos;
        std::size_t length = 0;
        for (const std::string& separator : separators) {
            const std::size_t found = text.find(separator);
            // A separator not found gives npos, the largest size_t, which is never less than at,
            // so it cannot win; of two at the same place the first listed wins.
            if (found < at) {
                at = found;
                length = separator.size();
            }
        }
        pieces.push_back(text.substr(0, at));
        if (at == std::string::npos) return pieces;
        text.erase(0, at + length);
    }
}

// Ties an option as typed to the code that ApplyConversionOption takes for it and to the words of
// its table, in table order.
struct Vocabulary {
    const char* Option;
    int Code;
    Words TableWords;
};

// Built from the tables at each call, so a word added to a table is tested at once, while a new
// option with a table needs a line here.
std::vector<Vocabulary> Vocabularies() {
    return {
        {"--mode", cli::ModeOption, TableWords(ColourModeWords)},
        {"--mask", cli::MaskOption, TableWords(MaskTypeWords)},
        {"--format", cli::FormatOption, TableWords(OutputFormatWords)},
        {"--dither", cli::DitherOption, TableWords(DitherKindWords)},
    };
}

TEST(OptionWordsOnTheCommandLine, ABadValueIsRefusedWithExactlyTheTablesWordsInItsOrder) {
    for (const Vocabulary& vocabulary : Vocabularies()) {
        SCOPED_TRACE(vocabulary.Option);
        ConversionSettings settings;
        try {
            // Returning at all is the failure; the next line is reached only when nothing is
            // thrown.
            ApplyConversionOption(vocabulary.Code, "nonsense", settings);
            ADD_FAILURE() << "accepted";
        } catch (const cli::UsageError& error) {
            const std::string message = error.what();
            const std::string start = std::string(vocabulary.Option) + " must be ";
            const std::string end = ", not 'nonsense'";
            // Has to stop here on a mismatch: the lengths subtracted below could otherwise exceed
            // the message, wrap round and cut out the wrong text.
            ASSERT_TRUE(message.starts_with(start) && message.ends_with(end)) << message;
            const std::string list = message.substr(start.size(), message.size() - start.size() - end.size());
            // For a table of a, b and c the list reads "a, b or c"; vectors are compared, so order
            // counts.
            EXPECT_EQ(Split(list, {", ", " or "}), vocabulary.TableWords) << message;
        }
    }
}

TEST(OptionWordsOnTheCommandLine, EachWordReadIsTheWordRecorded) {
    for (const Vocabulary& vocabulary : Vocabularies()) {
        for (const std::string& word : vocabulary.TableWords) {
            // Fresh settings for each word, so a value left by the word before cannot pass for the
            // one just read.
            ConversionSettings settings;
            ApplyConversionOption(vocabulary.Code, word, settings);
            const Words recorded = ConversionOptionWords(settings);
            const auto option = std::find(recorded.begin(), recorded.end(), vocabulary.Option);
            // Both must hold before option[1] is read below: the option is recorded, and a word
            // follows it.
            ASSERT_NE(option, recorded.end()) << word;
            ASSERT_NE(option + 1, recorded.end()) << word;
            EXPECT_EQ(option[1], word) << vocabulary.Option;
        }
    }
}

// What follows an option in convert's --help, the manual page and the bash
// completion: each lists the table's words in its order.
TEST(OptionWordsOnTheCommandLine, HelpManualPageAndCompletionListTheTablesWords) {
    const auto help = test::RunSkarvoSprite({"convert", "--help"});
    ASSERT_EQ(help.Status, 0);
    const std::string page = ReadText(SKARVO_MANUAL_PAGE);
    const std::string completion = ReadText(SKARVO_BASH_COMPLETION);
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(completion.empty());
    // The words after `before` up to the first of `ends`.
    const auto after = [](const std::string& text, const std::string& before, const std::string& ends) {
        const std::size_t start = text.find(before);
        // Returned as text, so that the comparison fails and its message names what was sought.
        if (start == std::string::npos) return std::string("(" + before + " not found)");
        const std::size_t from = start + before.size();
        return text.substr(from, text.find_first_of(ends, from) - from);
    };
    for (const Vocabulary& vocabulary : Vocabularies()) {
        const std::string option = vocabulary.Option;
        // Roff spells this hyphen \-, so --mode is looked for as \-\-mode.
        const std::string manual = "\\-\\-" + option.substr(2);
        // Expects the option's words joined by | and followed by a space.
        EXPECT_EQ(Split(after(help.Out, "\n  " + option + " ", " "), {"|"}), vocabulary.TableWords) << option;
        EXPECT_EQ(Split(after(page, ".BR " + manual + " \" ", "\""), {"|"}), vocabulary.TableWords) << option;
        // Starts at the option's own case branch, so the compgen found next is the first one after
        // it and not that of an earlier option.
        const std::size_t branch = completion.find(option + ")");
        ASSERT_NE(branch, std::string::npos) << option;
        EXPECT_EQ(Split(after(completion.substr(branch), "compgen -W '", "'"), {" "}), vocabulary.TableWords) << option;
    }
}

// Options as a list's line gives them, from the defaults.
ConversionSettings SettingsOf(const Words& options) {
    ConversionSettings settings;
    // The program's own getopt table, so option names and whether they need a value are not
    // repeated here.
    const std::vector<option> table = cli::WithConversionOptions({});
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto known = std::find_if(table.begin(), table.end(), [&](const option& o) {
            // The entry that ends a getopt table has a null name, which must not reach the string.
            return o.name != nullptr && options[i] == std::string("--") + o.name;
        });
        if (known == table.end()) throw std::runtime_error("no option " + options[i]);
        const bool value = known->has_arg == required_argument;
        // An option with a value takes the next word, and at throws if there is none; a flag gets
        // an empty string. The ++i also keeps the value from being read as an option in the next
        // round.
        ApplyConversionOption(known->val, value ? options.at(++i) : "", settings);
    }
    return settings;
}

// Puts single spaces between words and adds no quotes, so half way stands bare in the expectations
// below while the state file quotes it.
std::string Joined(const Words& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The form a build state records settings in: one fixed order and spelling,
// whatever the order typed, of the option table or of the help. A state file
// written by an earlier build stays valid only while this holds.
const struct {
    // The cases show the rules: mode, mask, format and both origins are written even at their
    // defaults, flags only when given. Of a repeated option the last wins, and 8X016 is recorded
    // as 8x16.
    Words Typed;
    const char* Recorded;
} PinnedSettings[] = {
    {{}, "--mode 32 --mask alpha --format binary --x-origin 0 --y-origin 0"},
    {{"--skip-empty", "--frames", "2x2", "--mask", "solid", "--mode", "64"},
     "--mode 64 --mask solid --format binary --x-origin 0 --y-origin 0 --frames 2x2 --skip-empty"},
    {{"--no-rle", "--underscore", "--name", "ship_1", "--format", "asm", "--mask", "bitmask", "--mode", "16"},
     "--mode 16 --mask bitmask --format asm --underscore --no-rle --name ship_1 --x-origin 0 --y-origin 0"},
    {{"--y-origin", "half way", "--x-origin", "-1", "--format", "c", "--shadow", "--mode", "64"},
     "--mode 64 --mask alpha --format c --shadow --x-origin -1 --y-origin half way"},
    {{"--skip-empty", "--frames", "2x4", "--y-origin", "3", "--x-origin", "-1", "--name", "n", "--shadow", "--no-rle",
      "--underscore", "--format", "c", "--mask", "alpha", "--mode", "16"},
     "--mode 16 --mask alpha --format c --underscore --no-rle --shadow --name n --x-origin -1 --y-origin 3 --frames "
     "2x4 --skip-empty"},
    {{"--format", "binary", "--format", "c", "--format", "asm", "--frames", "8X016"},
     "--mode 32 --mask alpha --format asm --x-origin 0 --y-origin 0 --frames 8x16"},
    {{"--dither", "none", "--skip-empty", "--dither", "ordered", "--frames", "4x4", "--mode", "16"},
     "--mode 16 --mask alpha --format binary --x-origin 0 --y-origin 0 --frames 4x4 --skip-empty --dither ordered"},
};

TEST(BuildStateSettings, AreRecordedInOneFixedForm) {
    for (const auto& pinned : PinnedSettings) {
        // Goes from typed words to settings and back to words, so a case fails whether reading or
        // recording has changed.
        EXPECT_EQ(Joined(ConversionOptionWords(SettingsOf(pinned.Typed))), pinned.Recorded) << Joined(pinned.Typed);
    }
}

// The same, as the lines of the state file that a build writes: the words
// quoted as in a list, each set of settings under a number of its own.
TEST(BuildStateSettings, TheStateFileHoldsExactlyTheseLines) {
    const test::TempDir dir;
    for (const char* image : {"a.png", "b.png", "c.png", "d.png"}) {
        test::WriteRgbaPng(dir.File(image), test::FilledImage(4, 4, {200, 10, 10, 255}));
    }
    // A line of options without an image sets them for the lines that follow. So a.png keeps the
    // defaults, b.png gets mode 16 and bitmask, and c.png mode 64 and alpha; d.png replaces only
    // the mask, for itself.
    std::ofstream(dir.File("sprites.list"))
        << "a.png\n"
           "--mode 16 --mask bitmask\n"
           "b.png --format asm --name ship_1 --underscore --no-rle\n"
           "--mode 64 --mask alpha\n"
           "c.png --shadow --no-rle --format c --x-origin -1 --y-origin \"half way\"\n"
           "d.png --skip-empty --frames 2x2 --mask solid\n";
    const auto result = test::RunSkarvoSprite({"build", "sprites.list"}, dir.Path().string());
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Numbers follow the order in which images finish; the rest is fixed.
    std::set<std::string> settings;
    std::istringstream state(ReadText(dir.File(".sprites.list.state")));
    for (std::string line; std::getline(state, line);) {
        if (!line.starts_with("settings ")) continue;
        // The number starts at 9, the length of "settings "; in "settings 3 --mode" the space is
        // at 10, and so is the first character that is no digit.
        const std::size_t number = line.find(' ', 9);
        EXPECT_EQ(line.find_first_not_of("0123456789", 9), number) << line;
        // Dropping the number leaves text that does not depend on which image finished first.
        settings.insert(line.substr(number + 1));
    }
    // The origin given in double quotes in the list is recorded in single ones.
    EXPECT_EQ(settings,
              (std::set<std::string>{
                  "--mode 32 --mask alpha --format binary --x-origin 0 --y-origin 0",
                  "--mode 16 --mask bitmask --format asm --underscore --no-rle --name ship_1 --x-origin 0 "
                  "--y-origin 0",
                  "--mode 64 --mask alpha --format c --no-rle --shadow --x-origin -1 --y-origin 'half way'",
                  "--mode 64 --mask solid --format binary --x-origin 0 --y-origin 0 --frames 2x2 --skip-empty",
              }));
}

}  // namespace
}  // namespace skarvo
