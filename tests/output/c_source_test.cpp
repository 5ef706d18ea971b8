// The C source output, compiled by the C compiler, must hold the binary
// sprite file byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "output/sprite_c_writer.h"
#include "tests/support/random_image.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// A digit may not start a C identifier, so "2d" gains a "_" in front, while "$10" needs none
// because its replaced "$" already serves as one. A UTF-8 character of several bytes counts once:
// the two bytes of "\xC3\xA4" give a single "_". Empty text stays empty.
TEST(CIdentifier, KeepsLettersDigitsAndUnderscoresAndReplacesTheRest) {
    const struct {
        const char* Label;
        const char* Identifier;
    } cases[] = {
        {"ship", "ship"},
        {"Ship_2", "Ship_2"},
        {"ship.big", "ship_big"},
        {"a b-c", "a_b_c"},
        {"2d", "_2d"},
        {"_x", "_x"},
        {"\xC3\xA4rger", "_rger"},               // one character, one "_"
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "__"},  // a three- and a four-byte character
        {"$10", "_10"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CIdentifier(c.Label), c.Identifier) << c.Label;
}

// The worked 2 x 1 example: the whole text of both files.
TEST(CSource, WritesTheArrayAndTheHeader) {
    const test::TempDir dir;
    test::WriteRgbaPng(dir.File("Ship.png"), test::MakeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
    ConversionSettings settings;
    settings.CSource = true;
    ConvertFile(dir.File("Ship.png"), settings);
    // The label, and with it the array name, is lower case, while the file names and the #include
    // keep the capital of Ship.png. The 30 bytes are a 24-byte header, two pixels of two bytes
    // (red 0xF800 and blue 0x001F, low byte first) and the alpha bytes 0xff and 0x80; a line holds
    // 16, so the second has 14.
    EXPECT_EQ(test::Slurp(dir.File("Ship.c")),
              "#include \"Ship.h\"\n"
              "\n"
              "/* A sprite's header holds 16- and 32-bit numbers, which the 68000 reads\n"
              "   only at even addresses. */\n"
              "#ifndef SKARVO_SPRITE_ALIGNED\n"
              "#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\n"
              "#define SKARVO_SPRITE_ALIGNED _Alignas(4)\n"
              "#elif defined(__GNUC__)\n"
              "#define SKARVO_SPRITE_ALIGNED __attribute__((aligned(4)))\n"
              "#else\n"
              "#define SKARVO_SPRITE_ALIGNED\n"
              "#endif\n"
              "#endif\n"
              "\n"
              "SKARVO_SPRITE_ALIGNED const unsigned char ship_spr[] = {\n"
              "    0x02, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c,\n"
              "    0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0x1f, 0x00, 0xff, 0x80,\n"
              "};\n"
              "const unsigned long ship_spr_size = 30;\n");
    // The guard takes the identifier unchanged, so headers of different sprites can be included
    // together. Without extern "C" a C++ caller would look for the C++ linkage of names that a C
    // compiler defined.
    EXPECT_EQ(test::Slurp(dir.File("Ship.h")),
              "#ifndef SKARVO_SPRITE_ship_H\n"
              "#define SKARVO_SPRITE_ship_H\n"
              "\n"
              "#ifdef __cplusplus\n"
              "extern \"C\" {\n"
              "#endif\n"
              "\n"
              "extern const unsigned char ship_spr[];\n"
              "extern const unsigned long ship_spr_size;\n"
              "\n"
              "#ifdef __cplusplus\n"
              "}\n"
              "#endif\n"
              "\n"
              "#endif\n");
}

TEST(CSource, FollowsTheSeparatorAndRefusesAHeaderNameThatCannotBeIncluded) {
    const test::TempDir dir;
    test::WriteRgbaPng(dir.File("a.png"), test::MakeImage(1, 1, {1, 2, 3, 255}));
    test::WriteRgbaPng(dir.File("say\"hi\".png"), test::MakeImage(1, 1, {1, 2, 3, 255}));
    ConversionSettings settings;
    settings.CSource = true;
    settings.UnderscoreSeparator = true;
    ConvertFile(dir.File("a.png"), settings);
    // 18 characters reach just past the opening of the alignment comment, enough to show that the
    // #include follows the separator too and names "a_h", not "a.h".
    EXPECT_EQ(test::Slurp(dir.File("a_c")).substr(0, 18), "#include \"a_h\"\n\n/*");
    EXPECT_TRUE(std::filesystem::exists(dir.File("a_h")));
    try {
        ConvertFile(dir.File("say\"hi\".png"), settings);
        ADD_FAILURE() << "converted";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("#include"), std::string::npos) << error.what();
    }
    // The two images and the files a_c and a_h make four entries, so the refused conversion has
    // left neither a source nor a header behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4);
}

// A header name that an #include line cannot hold, or that a compiler
// reads as another (a trigraph), is refused, saying what it holds.
TEST(CheckCHeaderName, RefusesWhatAnIncludeLineCannotHoldOrReadsOtherwise) {
    // Two question marks alone are no trigraph; one of nine fixed characters must follow, and "y",
    // "." and the end of the name are not among them. The "\?" in these literals keeps the test's
    // own source from holding a trigraph.
    for (const char* name : {"a.h", "what?.h", "x??y.h", "a?\?.h", "??", "a b-c.h", "\xC3\xA4.h"}) {
        EXPECT_NO_THROW(CheckCHeaderName(name)) << name;
    }
    const struct {
        const char* Name;
        const char* Shown;
    } refused[] = {
        {"say\"hi\".h", "holds '\"'"},
        {"a\\b.h", "holds '\\'"},
        {"tab\t.h", "holds a control character"},
        {"x?\?=y.h", "holds the trigraph \"?\?=\""},
        {"x?\?/.h", "holds the trigraph \"?\?/\""},
        {"??\?-.h", "holds the trigraph \"?\?-\""},
        {"?\?(", "holds the trigraph \"?\?(\""},
    };
    for (const auto& c : refused) {
        try {
            CheckCHeaderName(c.Name);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const Error& error) {
            EXPECT_NE(error.Reason().find(c.Shown), std::string::npos) << error.Reason();
        }
    }
}

struct Case {
    ColourMode Mode;
    MaskType Mask;
    bool Rle;
    bool Shadow;
    int32_t Width;
    int32_t Height;
};

// Every setting, each with one of a few sizes in turn.
std::vector<Case> AllCases() {
    // The number of cases so far picks the size: case 0 gets 1 x 1, case 3 gets 33 x 4 and case 4
    // starts again at 1 x 1. The order of the loops therefore decides which setting meets which
    // size.
    static constexpr std::array<std::array<int32_t, 2>, 4> Sizes{{{1, 1}, {3, 2}, {7, 5}, {33, 4}}};
    std::vector<Case> cases;
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32, ColourMode::Mode64}) {
        for (const MaskType mask : {MaskType::Bitmask, MaskType::Alpha, MaskType::Solid}) {
            for (const bool rle : {false, true}) {
                for (const bool shadow : {false, true}) {
                    // Shadow is paired with the alpha mask alone, which leaves 2 + 4 + 2 = 8 cases
                    // for a colour mode and 24 in all.
                    if (shadow && mask != MaskType::Alpha) continue;
                    const auto size = Sizes[cases.size() % Sizes.size()];
                    cases.push_back({mode, mask, rle, shadow, size[0], size[1]});
                }
            }
        }
    }
    return cases;
}

// One program holds the C files of every case and writes each array to a
// file of its own; those files must be the binary sprite files.
TEST(CSource, CompiledGivesTheBinaryFileForEverySetting) {
    test::RequireTool("cc", "gcc");
    const test::TempDir dir;
    // One generator with a fixed seed runs through all cases, so a failure can be repeated, but
    // adding a case in the middle changes the images of those after it.
    std::mt19937 random(20261215u);
    const std::vector<Case> cases = AllCases();
    std::string includes;
    std::string saves;
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string base = "sprite" + std::to_string(i);
        test::WriteRgbaPng(dir.File(base + ".png"), test::RandomImage(c.Width, c.Height, random));
        ConversionSettings settings;
        settings.ColourChoice = c.Mode;
        settings.MaskChoice = c.Mask;
        settings.RLECompression = c.Rle;
        settings.ShadowEnabled = c.Shadow;
        settings.XOriginText = i % 2 == 0 ? "-1" : "-5";
        // Every third label needs changing to be an identifier.
        if (i % 3 == 0) settings.SpriteName = std::to_string(i) + "\xC3\xA4-x";
        // The settings are new for each case, so CSource is still off here and this call writes
        // the .spr file that the compiled array is compared with at the end. The second call
        // changes nothing but the output format.
        ConvertFile(dir.File(base + ".png"), settings);
        settings.CSource = true;
        ConvertFile(dir.File(base + ".png"), settings);

        // The name must come out as the writer builds it, or the program will not compile. Case 3
        // has the typed name "3\xC3\xA4-x", which becomes "_3__x" and then "_3__x_spr"; case 1 has
        // none and gives "sprite1_spr".
        const std::string array = CIdentifier(settings.SpriteName.empty() ? base : settings.SpriteName) + "_spr";
        includes += "#include \"" + base + ".h\"\n";
        saves += "    failed |= save(\"" + dir.File(base + ".out") + "\", " + array + ", " + array + "_size);\n";
        // Bit 1 of the program's status is kept for alignment, apart from the result of save, so
        // the two kinds of failure can be told apart in the exit code.
        saves += "    if ((unsigned long)(const void*)" + array + " % 4 != 0) failed |= 2;\n";
        sources.push_back(dir.File(base + ".c"));
    }
    const std::string main = dir.File("main.c");
    const std::string text = test::CProgram(includes, saves);
    test::WriteFileBytes(main, Bytes(text.begin(), text.end()));

    // As the compiler stands, as C89 to the letter, and the headers as C++.
    const std::string program = dir.File("program");
    std::vector<std::string> compile = {"cc", "-Wall", "-Wextra", "-Werror", "-o", program, main};
    compile.insert(compile.end(), sources.begin(), sources.end());
    // The rest needs the program, so a failed build ends the test here; the two syntax checks
    // below merely record a failure and let it go on.
    const test::ToolResult built = test::RunTool(compile, dir.File("cc.txt"));
    ASSERT_EQ(built.Status, 0) << built.Messages;
    // In C89 mode __STDC_VERSION__ does not reach 201112L, so the sources take the __GNUC__ branch
    // of SKARVO_SPRITE_ALIGNED instead of _Alignas.
    std::vector<std::string> strict = {"cc",      "-std=c89", "-pedantic",     "-Wall",
                                       "-Wextra", "-Werror",  "-fsyntax-only", main};
    strict.insert(strict.end(), sources.begin(), sources.end());
    const test::ToolResult c89 = test::RunTool(strict, dir.File("c89.txt"));
    EXPECT_EQ(c89.Status, 0) << c89.Messages;
    // main.c alone is enough, since it includes the header of every case. "-x c++" overrides the
    // .c ending and makes the extern "C" blocks visible to the compiler.
    const test::ToolResult cxx =
        test::RunTool({"c++", "-Wall", "-Wextra", "-Werror", "-x", "c++", "-fsyntax-only", main}, dir.File("cxx.txt"));
    EXPECT_EQ(cxx.Status, 0) << cxx.Messages;

    const test::ToolResult ran = test::RunTool({program}, dir.File("run.txt"));
    ASSERT_EQ(ran.Status, 0) << "1: a file could not be written, 2: an array at an odd address\n" << ran.Messages;
    // The .out files come from the compiled arrays, so a wrong byte or a wrong size constant both
    // show as a difference.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string base = "sprite" + std::to_string(i);
        const Bytes expected = test::ReadFileBytes(dir.File(base + ".spr"));
        const Bytes actual = test::ReadFileBytes(dir.File(base + ".out"));
        if (actual != expected) {
            ADD_FAILURE() << base << ": " << test::FirstDifference(actual, expected) << "\n"
                          << test::Slurp(dir.File(base + ".c"));
        }
    }
}

}  // namespace
}  // namespace skarvo
