// The assembler source, put through a real 68000 assembler, must give the
// binary sprite file byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "job/conversion_job.h"
#include "tests/support/random_image.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
    ColourMode Mode;
    MaskType Mask;
    bool Rle;
    bool Shadow;
    int32_t Width;
    int32_t Height;
    std::string XOrigin;
    std::string YOrigin;
    std::string Name;  // empty: the label comes from the input file name
};

const char* ModeName(ColourMode mode) {
    switch (mode) {
        case ColourMode::Mode16: return "Mode16";
        case ColourMode::Mode32: return "Mode32";
        case ColourMode::Mode64: return "Mode64";
    }
    return "?";
}

const char* MaskName(MaskType mask) {
    switch (mask) {
        case MaskType::Bitmask: return "Bitmask";
        case MaskType::Alpha: return "Alpha";
        case MaskType::Solid: return "Solid";
    }
    return "?";
}

// Every setting over a few sizes; the origins and names take turns, so that
// each of them meets several settings. Width, height and origin stay within 16
// bits, where the text and the binary header agree.
std::vector<Case> AllCases() {
    struct Size {
        int32_t Width;
        int32_t Height;
    };
    static constexpr std::array<Size, 5> Sizes{{{1, 1}, {3, 2}, {7, 5}, {16, 3}, {33, 4}}};
    struct Origin {
        const char* X;
        const char* Y;
    };
    // "-1" stands for the image centre.
    static constexpr std::array<Origin, 5> Origins{
        {{"0", "0"}, {"-5", "7"}, {"-1", "-1"}, {"32767", "-32768"}, {"$10", "-300"}}};
    static const std::array<std::string, 4> Names{"dot", "\xC3\xA4rger", "", "s_2"};

    std::vector<Case> cases;
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32, ColourMode::Mode64}) {
        for (const MaskType mask : {MaskType::Bitmask, MaskType::Alpha, MaskType::Solid}) {
            for (const bool rle : {false, true}) {
                for (const bool shadow : {false, true}) {
                    if (shadow && mask != MaskType::Alpha) continue;
                    for (const Size size : Sizes) {
                        const std::size_t turn = cases.size();
                        const Origin origin = Origins[turn % Origins.size()];
                        cases.push_back({mode, mask, rle, shadow, size.Width, size.Height, origin.X, origin.Y,
                                         Names[turn % Names.size()]});
                    }
                }
            }
        }
    }
    return cases;
}

class AssembledSource : public ::testing::TestWithParam<Case> {};

TEST_P(AssembledSource, GivesTheBinaryFileByteForByte) {
    test::RequireTool(test::Assembler, "binutils-m68k-linux-gnu");
    test::RequireTool(test::ObjCopy, "binutils-m68k-linux-gnu");
    const Case& c = GetParam();
    test::TempDir dir;
    // One seed per case, so that a failing case can be run on its own.
    std::mt19937 random(20240611u + static_cast<uint32_t>(c.Width * 131 + c.Height) +
                        static_cast<uint32_t>(c.Mode) * 7 + static_cast<uint32_t>(c.Mask) * 3);
    const std::string input = dir.File("Sprite7.png");
    test::WriteRgbaPng(input, test::RandomImage(c.Width, c.Height, random));

    ConversionSettings settings;
    settings.ColourChoice = c.Mode;
    settings.MaskChoice = c.Mask;
    settings.RLECompression = c.Rle;
    settings.ShadowEnabled = c.Shadow;
    settings.SpriteName = c.Name;
    settings.XOriginText = c.XOrigin;
    settings.YOriginText = c.YOrigin;
    settings.BinaryOutput = false;
    ConvertFile(input, settings);
    settings.BinaryOutput = true;
    ConvertFile(input, settings);

    const std::string source = dir.File("Sprite7.asm");
    test::Assembled assembled;
    ASSERT_NO_FATAL_FAILURE(test::Assemble(source, dir, assembled));
    const Bytes expected = test::ReadFileBytes(dir.File("Sprite7.spr"));
    if (assembled.Bytes != expected) {
        ADD_FAILURE() << "assembled against the binary file: " << test::FirstDifference(assembled.Bytes, expected)
                      << "\nsource:\n"
                      << test::Slurp(source);
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(ModeName(c.Mode)) + MaskName(c.Mask) + (c.Rle ? "Rle" : "") + (c.Shadow ? "Shadow" : "") + "_" +
           std::to_string(c.Width) + "x" + std::to_string(c.Height);
}

INSTANTIATE_TEST_SUITE_P(EverySetting, AssembledSource, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace skarvo
