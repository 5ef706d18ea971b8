/*
 * Checks how an input path and the settings turn into output, header and frame paths and into
 * label names. The tests pass plain strings and create no files, so Windows and Unix paths can
 * stand side by side on one platform. NameSprite yields all the names at once, while OutputPathFor
 * and FramePathFor yield a single path and must follow the same rules. The last two tests pin down
 * the cutting of the file name and the lower-casing on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/lower_case_utf8.h"
#include "job/sprite_names.h"

namespace skarvo {
namespace {

struct NamingCase {
    std::string Input;
    bool Binary;
    bool Underscore;
    std::string OutputPath;
    std::string LabelName;
    // Empty takes the label from the file name, so only rows with a typed name need to give it.
    std::string SpriteName = "";
};

// Only the last dot of the file name part starts an extension: Ship.Big.PNG keeps ship.big, while
// README in the folder old.stuff has none and simply gains .spr.
TEST(OutputNaming, PathAndLabelFromTheInputPath) {
    const std::vector<NamingCase> cases = {
        {"C:\\Pics\\Ball.png", true, false, "C:\\Pics\\Ball.spr", "ball"},
        {"C:\\Pics\\Ball.png", false, true, "C:\\Pics\\Ball_asm", "ball"},
        {"C:\\Pics\\Ship.Big.PNG", true, false, "C:\\Pics\\Ship.Big.spr", "ship.big"},
        {"C:\\Old.Stuff\\\xC3\x84rger.jpeg", false, false, "C:\\Old.Stuff\\\xC3\x84rger.asm", "\xC3\xA4rger"},
        {"C:\\Pics\\.png", true, false, "C:\\Pics\\.spr", ""},
        {"/home/ada/old.stuff/README", true, false, "/home/ada/old.stuff/README.spr", "readme"},
        {"/home/ada/Icons/Ship.png", true, true, "/home/ada/Icons/Ship_spr", "ship"},
        // A typed name is taken as it stands: neither trimmed nor lower-cased.
        {"/home/ada/Icons/Ship.png", false, false, "/home/ada/Icons/Ship.asm", " Big Ship", " Big Ship"},
    };
    for (const NamingCase& c : cases) {
        ConversionSettings settings;
        settings.BinaryOutput = c.Binary;
        settings.UnderscoreSeparator = c.Underscore;
        settings.SpriteName = c.SpriteName;
        const SpriteNames names = NameSprite(c.Input, settings);
        EXPECT_EQ(names.OutputPath, c.OutputPath) << c.Input;
        EXPECT_EQ(OutputPathFor(c.Input, settings), c.OutputPath) << c.Input;
        EXPECT_EQ(names.LabelName, c.LabelName) << c.Input;
    }
}

// C source and the frames of a sheet follow the same separator rule.
TEST(OutputNaming, CSourceHeaderAndFrameFiles) {
    // BinaryOutput keeps its default, binary, so these names also show that CSource wins over it.
    ConversionSettings settings;
    settings.CSource = true;
    SpriteNames names = NameSprite("/pics/Walk.Cycle.png", settings);
    EXPECT_EQ(names.OutputPath, "/pics/Walk.Cycle.c");
    EXPECT_EQ(names.HeaderPath, "/pics/Walk.Cycle.h");
    EXPECT_EQ(HeaderFileName(names), "Walk.Cycle.h");
    settings.UnderscoreSeparator = true;
    names = NameSprite("/pics/Walk.png", settings);
    EXPECT_EQ(names.OutputPath, "/pics/Walk_c");
    EXPECT_EQ(names.HeaderPath, "/pics/Walk_h");

    // UnderscoreSeparator is still on from above. It governs only the join before the extension;
    // the frame number follows an underscore either way, as walk_12_spr and walk_5.spr show.
    settings.CSource = false;
    settings.FrameWidth = 32;
    settings.FrameHeight = 16;
    EXPECT_EQ(FramePathFor("/pics/walk.png", settings, 12), "/pics/walk_12_spr");
    // Binary output has one file per frame, so the single path asked for here is that of frame 0.
    EXPECT_EQ(OutputPathFor("/pics/walk.png", settings), "/pics/walk_0_spr");
    settings.UnderscoreSeparator = false;
    EXPECT_EQ(FramePathFor("/pics/walk.png", settings, 5), "/pics/walk_5.spr");
    settings.BinaryOutput = false;
    // Source text holds all frames in one file, so its name carries no frame number.
    EXPECT_EQ(OutputPathFor("/pics/walk.png", settings), "/pics/walk.asm");
    EXPECT_EQ(FrameLabel("walk", 5), "walk_5");
}

TEST(FileNamePart, CutsAfterTheLastSeparatorOrColon) {
    EXPECT_EQ(FileNamePart("C:ship"), "ship");
    EXPECT_EQ(FileNamePart("a/b\\c"), "c");
    EXPECT_EQ(FileNamePart("plain"), "plain");
    EXPECT_EQ(FileNamePart("dir/"), "");
}

TEST(LowerCaseUtf8, UsesTheUnicodeSimpleMappingWithoutLanguageRules) {
    // The broken UTF-8 row is split into several literals because a hex escape takes in every hex
    // digit after it: the B behind \xFF would become part of the escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC xyz 123", "abc xyz 123"},
        {"I", "i"},                                                // never a dotless i
        {"\xC3\x84RGER", "\xC3\xA4rger"},                          // Ä
        {"\xC3\x9F", "\xC3\x9F"},                                  // ß has no simple lower-case change
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"},  // Greek ΣΟΦ
        {"\xD0\x96", "\xD0\xB6"},                                  // Cyrillic Ж
        {"\xE2\x84\xAA", "k"},                                     // Kelvin sign: 3 bytes become 1
        {"\xC8\xBA", "\xE2\xB1\xA5"},                              // Ⱥ: 2 bytes become 3
        {"A\xFF"
         "B\xC3",
         "a\xFF"
         "b\xC3"},  // broken UTF-8 stays as it is
    };
    for (const auto& [text, lower] : cases) {
        EXPECT_EQ(LowerCaseUtf8(text), lower) << text;
    }
}

}  // namespace
}  // namespace skarvo
