// The assembler source, put through a real 68000 assembler, must give the
// binary sprite file byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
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
    std::optional<DitherKind> Dither = std::nullopt;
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
    // Dithered patterns take turns too, so that chosen colours meet every format.
    static constexpr std::array<std::optional<DitherKind>, 3> Dithers{
        {std::nullopt, DitherKind::Diffusion, DitherKind::Ordered}};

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
                                         Names[turn % Names.size()], Dithers[turn % Dithers.size()]});
                    }
                }
            }
        }
    }
    return cases;
}

std::string CaseName(const Case& c) {
    return std::string(ModeName(c.Mode)) + MaskName(c.Mask) + (c.Rle ? "Rle" : "") + (c.Shadow ? "Shadow" : "") + "_" +
           std::to_string(c.Width) + "x" + std::to_string(c.Height);
}

// All cases go through one assembler run, each in a section of its own, so
// every label must be unique: each case has a file and a name of its own.
TEST(AssembledSource, GivesTheBinaryFileByteForByteForEverySetting) {
    test::RequireTool(test::Assembler, "binutils-m68k-linux-gnu");
    test::RequireTool(test::ObjCopy, "binutils-m68k-linux-gnu");
    const std::vector<Case> cases = AllCases();
    test::TempDir dir;
    std::vector<std::string> sources;
    std::vector<Bytes> binaries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::mt19937 random(20240611u + static_cast<uint32_t>(c.Width * 131 + c.Height) +
                            static_cast<uint32_t>(c.Mode) * 7 + static_cast<uint32_t>(c.Mask) * 3);
        const std::string base = dir.File("Sprite" + std::to_string(i));
        test::WriteRgbaPng(base + ".png", test::RandomImage(c.Width, c.Height, random));

        ConversionSettings settings;
        settings.ColourChoice = c.Mode;
        settings.MaskChoice = c.Mask;
        settings.RLECompression = c.Rle;
        settings.ShadowEnabled = c.Shadow;
        settings.SpriteName = c.Name.empty() ? "" : c.Name + "_" + std::to_string(i);
        settings.XOriginText = c.XOrigin;
        settings.YOriginText = c.YOrigin;
        settings.Dither = c.Dither;
        settings.BinaryOutput = false;
        ConvertFile(base + ".png", settings);
        settings.BinaryOutput = true;
        ConvertFile(base + ".png", settings);
        sources.push_back(test::Slurp(base + ".asm"));
        binaries.push_back(test::ReadFileBytes(base + ".spr"));
    }

    test::AssembledEach assembled;
    ASSERT_NO_FATAL_FAILURE(test::AssembleEach(sources, dir, assembled));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (assembled.Bytes[i] != binaries[i]) {
            ADD_FAILURE() << CaseName(cases[i]) << " assembled against the binary file: "
                          << test::FirstDifference(assembled.Bytes[i], binaries[i]) << "\nsource:\n"
                          << sources[i];
        }
    }
}

// What one conversion to assembler source is checked against.
struct NameCase {
    std::string Shown;   // the file name or typed name, for a failure message
    std::string Label;   // the label name expected in the source
    std::size_t Source;  // index of its text among the distinct sources
    Bytes Binary;        // the binary files' bytes, as the source must assemble
    int32_t Frames;      // labels NAME, or NAME_0, NAME_1, ...
};

// The characters a label name takes; every other printable character becomes
// "_" in a name from a file name, and a typed name holding one is refused.
bool KeptInLabel(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("_.$?").find(c) != std::string::npos;
}

// Every printable ASCII character alone, first and in the middle of a file
// name (the label taken from it) and of a typed name, for one sprite and for
// a sheet of two frames. Cases whose sources are the same text (names mended
// alike) are assembled once, as a label may be defined only once in a run.
TEST(AssembledSource, EveryPrintableCharacterInANameAssemblesToTheBinaryBytesOrIsRefused) {
    test::RequireTool(test::Assembler, "binutils-m68k-linux-gnu");
    test::RequireTool(test::ObjCopy, "binutils-m68k-linux-gnu");
    const test::TempDir dir;
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255,
                                         9,   9, 9, 255, 0, 0, 0, 0, 1, 2,   3, 255};
    const RgbaImage image = test::MakeImage(6, 1, pixels);

    std::vector<std::string> sources;
    std::map<std::string, std::size_t> sourceIndex;
    std::vector<NameCase> cases;
    // Converts base + ".png" to assembler source and to binary files, as one
    // sprite or as two frames of 3 x 1.
    const auto convert = [&](const std::string& base, const std::string& typed, const std::string& label,
                             int32_t frames) {
        ConversionSettings settings;
        settings.ColourChoice = ColourMode::Mode16;
        settings.MaskChoice = MaskType::Bitmask;
        settings.SpriteName = typed;
        if (frames > 0) {
            settings.FrameWidth = 3;
            settings.FrameHeight = 1;
        }
        settings.BinaryOutput = false;
        ConvertFile(base + ".png", settings);
        settings.BinaryOutput = true;
        ConvertFile(base + ".png", settings);
        Bytes binary;
        for (int32_t frame = 0; frame < std::max(frames, 1); ++frame) {
            if (binary.size() % 2 != 0) binary.push_back(0);  // the "even" before every sprite after the first
            const Bytes file =
                test::ReadFileBytes(frames > 0 ? base + "_" + std::to_string(frame) + ".spr" : base + ".spr");
            binary.insert(binary.end(), file.begin(), file.end());
        }
        const std::string source = test::Slurp(base + ".asm");
        const auto [it, added] = sourceIndex.try_emplace(source, sources.size());
        if (added) sources.push_back(source);
        cases.push_back({typed.empty() ? base : "--name " + typed, label, it->second, binary, frames});
        std::filesystem::remove(base + ".asm");
    };

    for (const char* folder : {"named", "sprites", "sheets"}) std::filesystem::create_directory(dir.File(folder));
    test::WriteRgbaPng(dir.File("named/typed.png"), image);
    for (char c = 0x20; c <= 0x7E; ++c) {
        for (const std::string& name : {std::string(1, c), c + std::string("b"), "a" + std::string(1, c) + "b"}) {
            for (const int32_t frames : {0, 2}) {
                const std::string folder = dir.File(frames > 0 ? "sheets" : "sprites");
                // A file name cannot hold "/"; a backslash or ":" ends a folder's
                // name, as on Windows.
                if (c != '/') {
                    std::string label = name;
                    if (c == '\\' || c == ':') {
                        label = label.substr(label.find(c) + 1);
                    } else if (!KeptInLabel(c)) {
                        std::replace(label.begin(), label.end(), c, '_');
                    }
                    std::transform(label.begin(), label.end(), label.begin(), [](char l) {
                        return static_cast<char>(std::tolower(static_cast<unsigned char>(l)));
                    });
                    test::WriteRgbaPng(folder + "/" + name + ".png", image);
                    convert(folder + "/" + name, "", label, frames);
                }
                if (KeptInLabel(c)) {
                    convert(dir.File("named/typed"), name, name, frames);
                    continue;
                }
                try {
                    convert(dir.File("named/typed"), name, name, frames);
                    ADD_FAILURE() << "--name \"" << name << "\" was taken";
                } catch (const Error& error) {
                    const std::string shown = c == ' ' ? "holds a blank" : std::string("holds \"") + c + "\"";
                    EXPECT_NE(error.Reason().find(shown), std::string::npos) << error.Reason();
                    EXPECT_NE(error.Reason().find("--name"), std::string::npos) << error.Reason();
                    EXPECT_FALSE(std::filesystem::exists(dir.File("named/typed.asm"))) << name;
                }
            }
        }
    }

    test::AssembledEach assembled;
    ASSERT_NO_FATAL_FAILURE(test::AssembleEach(sources, dir, assembled));
    for (const NameCase& c : cases) {
        if (assembled.Bytes[c.Source] != c.Binary) {
            ADD_FAILURE() << c.Shown << " assembled against the binary files: "
                          << test::FirstDifference(assembled.Bytes[c.Source], c.Binary) << "\nsource:\n"
                          << sources[c.Source];
        }
        const std::vector<std::string> names =
            c.Frames > 0 ? std::vector<std::string>{c.Label + "_0", c.Label + "_1"} : std::vector{c.Label};
        for (const std::string& name : names) {
            for (const std::string& label : {"sp_" + name, "s8p_" + name, "s8m_" + name}) {
                EXPECT_TRUE(assembled.Labels.contains(label)) << c.Shown << ": no label " << label;
            }
        }
    }
}

}  // namespace
}  // namespace skarvo
