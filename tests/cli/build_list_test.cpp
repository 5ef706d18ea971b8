// The build list's grammar, line by line: how words are split and quoted,
// which lines are defaults and which are entries, what each entry's settings
// are, and the errors of a list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/build_list.h"
#include "cli/convert_options.h"
#include "cli/shell_words.h"
#include "tests/support/temp_dir.h"

namespace skarvo::cli {
namespace {

using Words = std::vector<std::string>;

// Reduces the lines to their texts, so that a table can state them as plain lists. Line numbers,
// wildcards and patterns are dropped here and have tests of their own below.
std::vector<Words> TextsOf(const std::vector<ShellLine>& lines) {
    std::vector<Words> texts;
    for (const ShellLine& line : lines) {
        Words& words = texts.emplace_back();
        for (const ShellWord& word : line.Words) words.push_back(word.Text);
    }
    return texts;
}

// The splitter follows a shell's quoting but expands nothing: "$HOME", a command in backquotes and
// "~" come out as written. Lines that hold no word, whether blank or only a comment, give no entry
// in the result.
TEST(ShellWords, SplitAsAShellSplits) {
    struct Case {
        const char* Text;
        std::vector<Words> Lines;
    };
    // A "#" starts a comment only at the beginning of an unquoted word, so a#b is one word. In
    // double quotes a backslash is dropped before a double quote, a backslash, "$", a backquote or
    // a line end, and stays before other characters: "a\b" keeps it. In single quotes everything
    // stays. A backslash before a line end joins the two lines, a carriage return before a line
    // end is dropped, and a backslash at the very end of the text stands for itself.
    const Case cases[] = {
        {"a.png  --mode\t16", {{"a.png", "--mode", "16"}}},
        {"a\nb\n\n  \nc", {{"a"}, {"b"}, {"c"}}},
        {"'my ship.png' \"its name\"", {{"my ship.png", "its name"}}},
        {"my\\ ship.png", {{"my ship.png"}}},
        {"'#not a comment' a#b # a comment 'with a quote", {{"#not a comment", "a#b"}}},
        {"# a whole line of comment\na", {{"a"}}},
        {"'a\\b' \"a\\b\"", {{"a\\b", "a\\b"}}},
        {"\"\\\"\\\\\\$\\`\"", {{"\"\\$`"}}},
        {"'it'\\''s' \"it's\"", {{"it's", "it's"}}},
        {"'' \"\" --name ''", {{"", "", "--name", ""}}},
        {"a.png \\\n  --no-rle\nb", {{"a.png", "--no-rle"}, {"b"}}},
        {"'two\nlines' x", {{"two\nlines", "x"}}},
        {"\"a\\\nb\"", {{"ab"}}},
        {"a.png\r\nb.png\r\n", {{"a.png"}, {"b.png"}}},
        {"$HOME `ls` ~", {{"$HOME", "`ls`", "~"}}},
        {"a\\", {{"a\\"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextsOf(SplitShellWords(c.Text)), c.Lines) << c.Text;
}

TEST(ShellWords, LinesKeepTheNumberTheyBeganOn) {
    const auto lines = SplitShellWords("# comment\n\na \\\nb\n'x\ny' z\nlast");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Number, 3);
    EXPECT_EQ(lines[1].Number, 5);
    EXPECT_EQ(lines[2].Number, 7);
}

// Pattern is the word in a form fit for matching: characters that were quoted and have a meaning
// in patterns get a backslash, so that they match only themselves. Wildcard says whether an
// unquoted one is left.
TEST(ShellWords, OnlyUnquotedWildcardsMakeAPattern) {
    struct Case {
        const char* Text;
        bool Wildcard;
        const char* Pattern;
    };
    // In 'a*'*.png the first star is quoted and the second is not, which gives a\**.png: an "a", a
    // real star, then anything up to ".png". A quoted backslash is doubled even in a word without
    // a wildcard, so Pattern may differ from the text when Wildcard is false.
    const Case cases[] = {
        {"*.png", true, "*.png"},         {"a?.png", true, "a?.png"},
        {"[ab].png", true, "[ab].png"},   {"'*.png'", false, "\\*.png"},
        {"\\*.png", false, "\\*.png"},    {"\"a[1].png\"", false, "a\\[1\\].png"},
        {"'a*'*.png", true, "a\\**.png"}, {"'back\\slash'", false, "back\\\\slash"},
    };
    for (const Case& c : cases) {
        const auto lines = SplitShellWords(c.Text);
        ASSERT_EQ(lines.size(), 1u) << c.Text;
        ASSERT_EQ(lines[0].Words.size(), 1u) << c.Text;
        EXPECT_EQ(lines[0].Words[0].Wildcard, c.Wildcard) << c.Text;
        EXPECT_EQ(lines[0].Words[0].Pattern, c.Pattern) << c.Text;
    }
}

TEST(ShellWords, AQuoteLeftOpenNamesTheLineItOpenedOn) {
    for (const auto& [text, line] : {std::pair{"a\nb 'c\nd", 2}, std::pair{"\"x\n\ny", 1}}) {
        try {
            SplitShellWords(text);
            // Reached only if the splitter did not throw; without it a text that was accepted
            // would pass unnoticed.
            ADD_FAILURE() << text;
        } catch (const ShellSyntaxError& error) {
            EXPECT_EQ(error.Line(), line) << text;
        }
    }
}

// QuoteShellWord has to be the inverse of SplitShellWords for words that are empty or contain
// blanks, quotes, backslashes, line ends, "#" or wildcards.
TEST(ShellWords, QuotedWordsReadBackAsThemselves) {
    const Words words = {"plain.png", "",      "two words", "it's",   "a\"b", "back\\slash",
                         "new\nline", "#hash", "*.png",     "--mode", "$x"};
    std::string text;
    // All the words are joined on one line. The line end inside "new\nline" has to be quoted as
    // well, or the text would split into two lines and the size check below would fail.
    for (const std::string& word : words) text += QuoteShellWord(word) + " ";
    const auto lines = SplitShellWords(text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextsOf(lines)[0], words);
    // The text alone would not show a star that was left unquoted: "*.png" would read back the
    // same but match files as a pattern.
    for (const ShellWord& word : lines[0].Words) EXPECT_FALSE(word.Wildcard) << word.Text;
}

// An entry as the tests expect it: its line, its image words and its
// settings as the options that give them.
struct Entry {
    // The line of the list on which the entry begins, counted from 1, with comments, blank lines
    // and defaults lines included.
    int Line;
    Words Images;
    // In the form ConversionOptionWords gives, not as typed in the list, so an expected value has
    // to be made with Options() to be comparable.
    Words Options;
};

// Turns each parsed entry into the form the tables use. Settings are turned back into option
// words, so that "--mask=bitmask" and "--mask bitmask" compare equal and a failure prints
// something readable.
std::vector<Entry> Parse(const std::string& text) {
    std::vector<Entry> entries;
    for (const ListEntry& entry : ParseBuildList(text, "sprites.list")) {
        Words images;
        for (const ShellWord& word : entry.Images) images.push_back(word.Text);
        entries.push_back({entry.Line, images, ConversionOptionWords(entry.Settings)});
    }
    return entries;
}

// The options of settings made from the defaults by these options.
Words Options(const Words& options) {
    // Starts from default settings and applies the options in order, then writes them out through
    // the same function as Parse does. Both sides of a comparison therefore have the same
    // spelling, and an option that only repeats a default makes no difference.
    ConversionSettings settings;
    for (std::size_t i = 0; i < options.size(); i += 2) {
        // Maps the long names to the codes that ApplyConversionOption takes. A name that is not in
        // the table is passed over without an error, so a new option needs a row here before a
        // test can expect it.
        static const std::vector<std::pair<std::string, int>> Codes = {
            {"--mode", ModeOption},
            {"--mask", MaskOption},
            {"--format", FormatOption},
            {"--name", NameOption},
            {"--x-origin", XOriginOption},
            {"--y-origin", YOriginOption},
            {"--frames", FramesOption},
            {"--no-rle", NoRleOption},
            {"--shadow", ShadowOption},
            {"--skip-empty", SkipEmptyOption},
            {"--underscore", UnderscoreOption},
            {"--dither", DitherOption},
        };
        for (const auto& [name, code] : Codes) {
            // Options are read in pairs of name and value, and a flag gets an empty value. The
            // check on the size lets a flag stand last without its empty value.
            if (name == options[i]) ApplyConversionOption(code, i + 1 < options.size() ? options[i + 1] : "", settings);
        }
    }
    return ConversionOptionWords(settings);
}

// Lives in the same namespace as Entry so that the comparison of two vectors of entries, which
// happens inside the standard library, can find it.
bool operator==(const Entry& a, const Entry& b) {
    return a.Line == b.Line && a.Images == b.Images && a.Options == b.Options;
}

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "line " << entry.Line << ":";
    for (const std::string& image : entry.Images) *out << " " << image;
    *out << " |";
    for (const std::string& option : entry.Options) *out << " " << option;
}

TEST(BuildList, LinesAndTheirMeaning) {
    struct Case {
        const char* Text;
        std::vector<Entry> Entries;
    };
    // Flags that take no value are written "--flag ''" for Options(), which reads pairs.
    const Case cases[] = {
        {"a.png", {{1, {"a.png"}, Options({})}}},
        {"a.png b.png --mode 16", {{1, {"a.png", "b.png"}, Options({"--mode", "16"})}}},
        {"--mode 16 a.png --mask=bitmask", {{1, {"a.png"}, Options({"--mode", "16", "--mask", "bitmask"})}}},
        // Defaults apply to every later line, and an entry's own options win.
        {"--mode 16 --mask bitmask\na.png\nb.png --mode 64",
         {{2, {"a.png"}, Options({"--mode", "16", "--mask", "bitmask"})},
          {3, {"b.png"}, Options({"--mode", "64", "--mask", "bitmask"})}}},
        // A defaults line replaces the defaults before it, not adds to them.
        {"--mode 16 --no-rle\na.png\n--mask solid\nb.png",
         {{2, {"a.png"}, Options({"--mode", "16", "--no-rle", ""})}, {4, {"b.png"}, Options({"--mask", "solid"})}}},
        // An entry's options stay on its line.
        {"a.png --underscore\nb.png", {{1, {"a.png"}, Options({"--underscore", ""})}, {2, {"b.png"}, Options({})}}},
        // The example of the manual page.
        {"# sprites.list\n--mode 16 --mask bitmask\npointer.png --x-origin 7 --y-origin 0\n"
         "enemies/*.png --frames 16x16 --format asm\n--mode 64 --mask alpha\ntitle.jpg --no-rle\n",
         {{3, {"pointer.png"}, Options({"--mode", "16", "--mask", "bitmask", "--x-origin", "7", "--y-origin", "0"})},
          {4,
           {"enemies/*.png"},
           Options({"--mode", "16", "--mask", "bitmask", "--frames", "16x16", "--format", "asm"})},
          {6, {"title.jpg"}, Options({"--mode", "64", "--no-rle", ""})}}},
        // Values that look like options, and names after "--".
        {"a.png --name '--odd' --x-origin -1", {{1, {"a.png"}, Options({"--name", "--odd", "--x-origin", "-1"})}}},
        {"--mode 16 -- --x.png", {{1, {"--x.png"}, Options({"--mode", "16"})}}},
        {"'my ship.png' --name 'Big Ship'", {{1, {"my ship.png"}, Options({"--name", "Big Ship"})}}},
        // --skip-empty may wait in the defaults for the entries' --frames.
        {"--skip-empty\na.png --frames 8x8", {{2, {"a.png"}, Options({"--skip-empty", "", "--frames", "8x8"})}}},
        {"--shadow\na.png", {{2, {"a.png"}, Options({"--shadow", ""})}}},
        {"--dither diffusion --mode 16\na.png\nb.png --dither ordered",
         {{2, {"a.png"}, Options({"--dither", "diffusion", "--mode", "16"})},
          {3, {"b.png"}, Options({"--dither", "ordered", "--mode", "16"})}}},
        {"# nothing\n\n--mode 16\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.Text), c.Entries) << c.Text;
}

TEST(BuildList, ErrorsNameTheListTheLineAndTheWord) {
    using namespace std::string_view_literals;  // for the texts with NUL bytes
    // The texts are string_views, as a plain C string would end at its first NUL byte. In "\0001"
    // the escape takes three octal digits and the "1" is a character of its own. The literal after
    // "\xFE" is split because a hex escape takes all the hex digits that follow and would swallow
    // the "a". Abbreviated options are named in the message as typed, "--mo" and not "--mode", and
    // abbreviations of the build command's own options are recognised as well.
    const std::pair<std::string_view, const char*> cases[] = {
        {"a.png\n\n# x\npointer.png --mdoe 16", "sprites.list:4: unknown option --mdoe"},
        {"a.png --mode 17", "sprites.list:1: --mode must be 16, 32 or 64, not '17'"},
        {"--mask round\na.png", "sprites.list:1: --mask must be bitmask, alpha or solid, not 'round'"},
        {"a.png --name", "sprites.list:1: option --name needs a value"},
        {"a.png --no-rle=yes", "sprites.list:1: option --no-rle takes no value"},
        {"a.png -j 2", "sprites.list:1: option -j is an option of the build command, not of a list line"},
        {"a.png -j2", "sprites.list:1: option -j is an option of the build command, not of a list line"},
        {"a.png --jobs 2", "sprites.list:1: option --jobs is an option of the build command, not of a list line"},
        {"a.png --jobs=2", "sprites.list:1: option --jobs is an option of the build command, not of a list line"},
        {"a.png --jo=2", "sprites.list:1: option --jo is an option of the build command, not of a list line"},
        {"a.png --forc", "sprites.list:1: option --forc is an option of the build command, not of a list line"},
        {"--dry\na.png", "sprites.list:1: option --dry is an option of the build command, not of a list line"},
        {"a.png -h", "sprites.list:1: option -h is an option of the build command, not of a list line"},
        {"a.png --mo 17", "sprites.list:1: --mo must be 16, 32 or 64, not '17'"},
        {"a.png --mask=round", "sprites.list:1: --mask must be bitmask, alpha or solid, not 'round'"},
        {"a.png --form cpp", "sprites.list:1: --form must be binary, asm or c, not 'cpp'"},
        {"a.png --fr 8",
         "sprites.list:1: --fr must be WIDTHxHEIGHT in pixels, each a whole number from 1 to "
         "2147483647 (like 32x32), not '8'"},
        {"a.png --na", "sprites.list:1: option --na needs a value"},
        {"a.png --no-r=yes", "sprites.list:1: option --no-r takes no value"},
        {"a.png --force", "sprites.list:1: option --force is an option of the build command, not of a list line"},
        {"--dry-run\na.png", "sprites.list:1: option --dry-run is an option of the build command, not of a list line"},
        {"a.png --watch", "sprites.list:1: option --watch is an option of the build command, not of a list line"},
        {"a.png --help", "sprites.list:1: option --help is an option of the build command, not of a list line"},
        {"--mask bitmask\na.png --shadow", "sprites.list:2: the shadow needs the alpha mask"},
        {"a.png --skip-empty", "sprites.list:1: leaving out empty frames needs a frame size"},
        {"a.png --frames 0x3", "sprites.list:1: a frame must be at least 1 x 1 pixels, not 0 x 3"},
        {"a.png\nb.png 'c.png", "sprites.list:2: a single quote is not closed"},
        {"a.png ''", "sprites.list:1: an image name is empty"},
        // A NUL byte would cut the word it stands in; wherever it is, it is named.
        {"a.png\nb.png\nship.png\0junk"sv,
         "sprites.list:3: a NUL byte: a build list is UTF-8 text, and no name or "
         "option holds one"},
        {"a.png --name 'a\0b'"sv,
         "sprites.list:1: a NUL byte: a build list is UTF-8 text, and no name or option "
         "holds one"},
        {"a.png\n# \0\n"sv, "sprites.list:2: a NUL byte: a build list is UTF-8 text, and no name or option holds one"},
        // UTF-16, with its byte order mark or without.
        {"\xFF\xFE"
         "a\0.\0p\0n\0g\0\n\0"sv,
         "sprites.list:1: the list is UTF-16 text; save it as UTF-8"},
        {"\xFE\xFF\0a\0.\0p\0n\0g\0\n"sv, "sprites.list:1: the list is UTF-16 text; save it as UTF-8"},
        {"a\0.\0p\0n\0g\0 \0-\0-\0m\0o\0d\0e\0 \0001\0006\0\n\0"sv,
         "sprites.list:1: the list is UTF-16 text; save it as UTF-8"},
        {"\0a\0.\0p\0n\0g\0\n"sv, "sprites.list:1: the list is UTF-16 text; save it as UTF-8"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseBuildList(text, "sprites.list");
            // Reached only if the list was accepted; a table row whose error is no longer raised
            // fails here.
            ADD_FAILURE() << text;
        } catch (const BuildListError& error) {
            // The message is made a std::string so that the characters are compared, not two
            // pointers.
            EXPECT_EQ(std::string(error.what()), message) << text;
        }
    }
}

// Patterns and names, matched in a folder the test fills.
class ListImagesTest : public ::testing::Test {
protected:
    // The names are chosen for the patterns below: two formats, a hidden file, a file with
    // brackets in its name, and a folder that is named like an image.
    void SetUp() override {
        std::filesystem::create_directory(dir_.Path() / "enemies");
        std::filesystem::create_directory(dir_.Path() / "enemies" / "boss.png");  // a folder: never an image
        for (const char* name : {"enemies/b.png", "enemies/a.png", "enemies/c.jpg", "enemies/.hidden.png",
                                 "enemies/a[1].png", "title.png"}) {
            // One byte is enough, as these tests only look at names and never decode an image.
            test::WriteFileBytes(dir_.File(name), {1});
        }
    }

    // Gives "PATH@ENTRY", where the number is the entry's place among the parsed entries counted
    // from 0, not its line. In "title.png\n./enemies/?.png" the files of the pattern therefore get
    // @1. The order is the one ListImages returns.
    std::vector<std::string> Images(const std::string& text) const {
        std::vector<std::string> paths;
        for (const ListImage& image : ListImages(ParseBuildList(text, "sprites.list"), dir_.Path(), "sprites.list")) {
            paths.push_back(image.Path + "@" + std::to_string(image.Entry));
        }
        return paths;
    }

    // Gives the message of the first error, whether it comes from parsing the list or from finding
    // its images. The text "no error" lets a table hold accepted and refused lists side by side.
    // An exception of another type is not caught and fails the test.
    std::string Error(const std::string& text) const {
        try {
            Images(text);
        } catch (const BuildListError& error) {
            return error.what();
        }
        return "no error";
    }

    test::TempDir dir_;
};

TEST_F(ListImagesTest, PatternsMatchFilesOfTheirFolderSortedByName) {
    // The star does not match the hidden file, and the folder boss.png is left out although its
    // name fits. "a.png" sorts before "a[1].png" because "." comes before "[" in byte order.
    EXPECT_EQ(Images("enemies/*.png"), (Words{"enemies/a.png@0", "enemies/a[1].png@0", "enemies/b.png@0"}));
    // The "?" stands for exactly one character, so a[1].png does not match. The "./" in front is
    // gone from the resulting paths.
    EXPECT_EQ(Images("title.png\n./enemies/?.png --mode 16"),
              (Words{"title.png@0", "enemies/a.png@1", "enemies/b.png@1"}));
    EXPECT_EQ(Images("enemies/[bc].*"), (Words{"enemies/b.png@0", "enemies/c.jpg@0"}));
    // A hidden file is matched only when the pattern itself starts with a dot.
    EXPECT_EQ(Images("enemies/.*.png"), (Words{"enemies/.hidden.png@0"}));
    // In quotes the brackets are ordinary characters and name the existing file; unquoted they
    // would be a pattern for a1.png, which is not there.
    EXPECT_EQ(Images("'enemies/a[1].png'"), (Words{"enemies/a[1].png@0"}));
    // A name without a pattern need not exist yet: its conversion fails.
    EXPECT_EQ(Images("later.png"), (Words{"later.png@0"}));
}

TEST_F(ListImagesTest, ErrorsOfTheListsImages) {
    // A pattern that matches nothing is an error of the list, and a folder that does not exist is
    // treated in the same way.
    EXPECT_EQ(Error("title.png\nenemies/*.bmp"), "sprites.list:2: enemies/*.bmp matches no file");
    EXPECT_EQ(Error("missing/*.png"), "sprites.list:1: missing/*.png matches no file");
    // With the star in quotes this is a plain name, and a plain name need not exist.
    EXPECT_EQ(Error("'enemies/a*.png'"), "no error");
    // Wildcards are accepted only after the last slash, so the search never goes through more than
    // one folder per pattern.
    EXPECT_EQ(Error("en*/a.png"), "sprites.list:1: en*/a.png: a pattern may only be in the file name");
    EXPECT_EQ(Error("enemies/a.png\n\ntitle.png\n./enemies/../enemies/*.png --mode 16"),
              "sprites.list:4: enemies/a.png is named on line 1 as well");
    EXPECT_EQ(Error("title.png title.png"), "sprites.list:1: title.png is named twice");
    // Two different images clash when their outputs would have the same name, here title.spr,
    // since the extension of the image is replaced.
    EXPECT_EQ(Error("title.png\ntitle.jpg"), "sprites.list:2: title.jpg gives title.spr, as does title.png on line 1");
    // The same base name is allowed three times here because the outputs differ by format and by
    // --underscore.
    EXPECT_EQ(Error("title.png\ntitle.bmp --format c\ntitle.jpg --format asm --underscore"), "no error");
}

// A sheet in binary files writes BASE_0.spr, BASE_1.spr, ... as many as it
// has frames: it claims every such name, whatever the image holds now, so
// that the list is refused alike on every build. The images need not exist.
TEST_F(ListImagesTest, ASheetsFrameFilesClashWithAnyImageNamedAsAFrame) {
    // The first rows try both orders: the message always blames the later image and names the line
    // of the earlier one. Two sheets of the same base name clash at their first frame, walk_0.spr.
    // A sheet called walk_1.png does not clash with walk.png, as its frames are walk_1_0.spr,
    // walk_1_1.spr and so on. With --underscore the frame files end in "_spr", so they are
    // separate from the names with a dot.
    const std::pair<const char*, const char*> cases[] = {
        {"walk.png --frames 16x16\nwalk_1.png",
         "sprites.list:2: walk_1.png gives walk_1.spr, as does walk.png on line 1"},
        {"walk_1.png\nwalk.png --frames 16x16",
         "sprites.list:2: walk.png gives walk_1.spr, as does walk_1.png on line 1"},
        {"walk.png --frames 16x16\n\nwalk_0.bmp",
         "sprites.list:3: walk_0.bmp gives walk_0.spr, as does walk.png on line 1"},
        {"walk.png --frames 8x8\nwalk_12.jpg",
         "sprites.list:2: walk_12.jpg gives walk_12.spr, as does walk.png on line 1"},
        {"walk.png --frames 8x8 --underscore\nwalk_3.png --underscore",
         "sprites.list:2: walk_3.png gives walk_3_spr, as does walk.png on line 1"},
        {"enemies/walk_7.png\n./enemies/walk.png --frames 8x8",
         "sprites.list:2: enemies/walk.png gives enemies/walk_7.spr, as does enemies/walk_7.png on line 1"},
        {"walk.png --frames 8x8\nwalk.jpg --frames 4x4",
         "sprites.list:2: walk.jpg gives walk_0.spr, as does walk.png on line 1"},
        // Names no frame has: another separator or format, a leading zero, no number, another folder.
        {"walk.png --frames 16x16\nwalk_1.png --underscore\nwalk_2.png --format asm\nwalk_3.png --format c\n"
         "walk_01.png\nwalk_.png\nwalk_1a.png\nwalk1.png\nenemies/walk_1.png",
         "no error"},
        {"walk.png --frames 16x16 --underscore\nwalk_1.png", "no error"},
        // A sheet in one source file, and sheets of their own frames' names.
        {"walk.png --frames 16x16 --format asm\nwalk_1.png", "no error"},
        {"walk.png --frames 16x16\nwalk_1.png --frames 16x16", "no error"},
    };
    // None of the walk images exist in the folder, so an error here can only come from the names
    // and options in the list.
    for (const auto& [text, message] : cases) EXPECT_EQ(Error(text), message) << text;
}

// C arrays and include guards are named after the label: two images of C
// source with one name could not be linked into one program. The label
// comes from the file name, whatever its folder, or from --name.
TEST_F(ListImagesTest, TwoImagesWithOneCNameAreAnErrorOfTheList) {
    // A character that C does not allow in a name becomes "_", so a-b and a_b are the same, and a
    // leading digit gets "_" in front: 1up gives _1up. Names that differ only in case, A and a,
    // count as equal. A sheet claims its label with any frame number, so walk-2.png, which becomes
    // walk_2, clashes with walk.png cut into frames; walk_02 does not, because no frame number has
    // a leading zero.
    const std::pair<const char*, const char*> cases[] = {
        {"a-b.png --format c\na_b.png --format c",
         "sprites.list:2: a_b.png gives the C name a_b, as does a-b.png on line 1; --name gives one of them another"},
        {"--format c\nenemies/ship.png\n\nship.png",
         "sprites.list:4: ship.png gives the C name ship, as does enemies/ship.png on line 2; --name gives one of "
         "them another"},
        {"--format c\nA.png\na.bmp",
         "sprites.list:3: a.bmp gives the C name a, as does A.png on line 2; --name gives one of them another"},
        {"a.png b.png --format c --name hero",
         "sprites.list:1: b.png gives the C name hero, as does a.png on line 1; --name gives one of them another"},
        {"1up.png --format c\n_1up.png --format c",
         "sprites.list:2: _1up.png gives the C name _1up, as does 1up.png on line 1; --name gives one of them "
         "another"},
        // A sheet's frames are named LABEL_0, LABEL_1, ...
        {"walk.png --frames 8x8 --format c\nwalk-2.png --format c",
         "sprites.list:2: walk-2.png gives the C name walk_2, as does walk.png on line 1; --name gives one of them "
         "another"},
        {"walk_2.png --format c\nwalk.gif --frames 8x8 --format c",
         "sprites.list:2: walk.gif gives the C name walk_2, as does walk_2.png on line 1; --name gives one of them "
         "another"},
        // Only C source has C names; a sheet's own name is no frame's.
        {"a-b.png --format c\na_b.png\na_b.jpg --format asm", "no error"},
        {"a-b.png --format c\na_b.png --format c --name other", "no error"},
        {"walk.png --frames 8x8 --format c\nwalk_2.png --frames 8x8 --format c", "no error"},
        {"walk.png --frames 8x8 --format c\nwalk_02.png --format c", "no error"},
    };
    // The rows use different folders or image formats where the output files would otherwise clash
    // first, so that the message is about the C name.
    for (const auto& [text, message] : cases) EXPECT_EQ(Error(text), message) << text;
}

}  // namespace
}  // namespace skarvo::cli
