#include "conversion/option_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace skarvo {
namespace {

// Every value of the enum has exactly one entry, every word stands for
// exactly one value, and word and value lead to each other.
template <typename Table>
void ExpectOneWordPerValue(const Table& table, int values, const char* name) {
    SCOPED_TRACE(name);
    std::set<int> seen;
    std::set<std::string_view> words;
    for (const auto& entry : table) {
        EXPECT_TRUE(seen.insert(static_cast<int>(entry.Choice)).second) << entry.Word;
        EXPECT_TRUE(words.insert(entry.Word).second) << entry.Word;
        EXPECT_FALSE(entry.Word.empty());
        const auto choice = ChoiceFor(table, entry.Word);
        ASSERT_TRUE(choice.has_value()) << entry.Word;
        EXPECT_EQ(*choice, entry.Choice) << entry.Word;
        EXPECT_EQ(WordFor(table, *choice), entry.Word);
    }
    std::set<int> all;
    for (int value = 0; value < values; ++value) all.insert(value);
    EXPECT_EQ(seen, all);
}

TEST(OptionWords, EachValueHasOneWordThatLeadsBackToIt) {
    ExpectOneWordPerValue(ColourModeWords, 3, "colour mode");
    ExpectOneWordPerValue(MaskTypeWords, 3, "mask");
    ExpectOneWordPerValue(OutputFormatWords, 3, "format");
    ExpectOneWordPerValue(DitherKindWords, 3, "dither");
}

TEST(OptionWords, AWordOutsideTheTableIsNoValue) {
    for (const std::string_view word : {"", "8", "Alpha", "alpha ", "none", "ASM", "spr", "bin"}) {
        EXPECT_FALSE(ChoiceFor(ColourModeWords, word).has_value()) << word;
        EXPECT_FALSE(ChoiceFor(MaskTypeWords, word).has_value()) << word;
        EXPECT_FALSE(ChoiceFor(OutputFormatWords, word).has_value()) << word;
    }
}

// The words as users have typed them since the first version: a list that
// still reads and a state file that still matches depend on them.
TEST(OptionWords, TheWordsAndCaptionsInTheirOrder) {
    EXPECT_EQ(WordList(ColourModeWords, "|", "|"), "16|32|64");
    EXPECT_EQ(WordList(MaskTypeWords, ", ", " or "), "bitmask, alpha or solid");
    EXPECT_EQ(WordList(OutputFormatWords, " ", " and "), "binary asm and c");
    EXPECT_STREQ(EntryFor(ColourModeWords, ColourMode::Mode32).Caption, "Mode 32 (16 bit Kelbo)");
    EXPECT_STREQ(EntryFor(OutputFormatWords, OutputFormat::Asm).Caption, "Assembly");
    EXPECT_STREQ(EntryFor(MaskTypeWords, MaskType::Solid).Caption, "Solid");
}

TEST(OptionWords, SetFormatIsWhatFormatOfReads) {
    for (const auto& entry : OutputFormatWords) {
        for (const bool binary : {false, true}) {
            for (const bool c : {false, true}) {
                ConversionSettings settings;
                settings.BinaryOutput = binary;
                settings.CSource = c;
                SetFormat(settings, entry.Choice);
                EXPECT_EQ(FormatOf(settings), entry.Choice) << entry.Word;
            }
        }
    }
}

}  // namespace
}  // namespace skarvo
