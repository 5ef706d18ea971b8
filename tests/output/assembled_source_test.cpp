// The assembler source, put through a real 68000 assembler, must give the
// binary sprite file byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "job/conversion_job.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

extern char** environ;

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* Assembler = "m68k-linux-gnu-as";
constexpr const char* ObjCopy = "m68k-linux-gnu-objcopy";

struct ToolResult {
    bool Started = false;
    int Status = -1;
    std::string Messages;  // what the tool wrote to standard output and error
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program found on PATH without a shell, so that no name or path needs quoting.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& messagesPath) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ToolResult result;
    if (spawned != 0) {
        result.Messages = std::strerror(spawned);
        return result;
    }
    result.Started = true;
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.Messages = Slurp(messagesPath);
    return result;
}

// Fails (never skips) when the cross tools are missing: the test command installs them.
void RequireTool(const char* name) {
    test::TempDir dir;
    const ToolResult result = RunTool({name, "--version"}, dir.File("version.txt"));
    ASSERT_TRUE(result.Started && result.Status == 0)
        << name << " cannot be run (" << result.Messages
        << "); install the Debian package binutils-m68k-linux-gnu, as scripts/install-deps test does";
}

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

// Runs of equal pixels (for the compression to find) among random ones, with
// transparent, opaque and half-transparent alpha.
RgbaImage RandomImage(int32_t width, int32_t height, std::mt19937& random) {
    std::vector<uint8_t> rgba;
    std::array<uint8_t, 4> pixel{};
    for (int32_t i = 0; i < width * height; ++i) {
        if (i == 0 || random() % 3 != 0) {
            for (int channel = 0; channel < 3; ++channel) pixel[channel] = static_cast<uint8_t>(random());
            const uint32_t kind = random() % 4;
            pixel[3] = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(random()) : 255;
        }
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    }
    return test::MakeImage(width, height, rgba);
}

std::string HexAround(const Bytes& bytes, std::size_t at) {
    std::ostringstream text;
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t i = from; i < bytes.size() && i < at + 8; ++i) {
        text << (i == at ? "[" : "") << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(bytes[i])
             << (i == at ? "] " : " ");
    }
    return text.str();
}

class AssembledSource : public ::testing::TestWithParam<Case> {};

TEST_P(AssembledSource, GivesTheBinaryFileByteForByte) {
    RequireTool(Assembler);
    RequireTool(ObjCopy);
    const Case& c = GetParam();
    test::TempDir dir;
    // One seed per case, so that a failing case can be run on its own.
    std::mt19937 random(20240611u + static_cast<uint32_t>(c.Width * 131 + c.Height) +
                        static_cast<uint32_t>(c.Mode) * 7 + static_cast<uint32_t>(c.Mask) * 3);
    const std::string input = dir.File("Sprite7.png");
    test::WriteRgbaPng(input, RandomImage(c.Width, c.Height, random));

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
    const std::string object = dir.File("Sprite7.o");
    const std::string assembled = dir.File("Sprite7.bin");
    const ToolResult as = RunTool({Assembler, "--mri", "-o", object, source}, dir.File("as.txt"));
    ASSERT_EQ(as.Status, 0) << "the assembler refused the source:\n" << as.Messages << "\n" << Slurp(source);
    EXPECT_EQ(as.Messages, "") << Slurp(source);
    const ToolResult copy =
        RunTool({ObjCopy, "-O", "binary", "-j", ".text", object, assembled}, dir.File("objcopy.txt"));
    ASSERT_EQ(copy.Status, 0) << copy.Messages;

    const Bytes expected = test::ReadFileBytes(dir.File("Sprite7.spr"));
    const Bytes actual = test::ReadFileBytes(assembled);
    if (actual != expected) {
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
        ADD_FAILURE() << "assembled " << actual.size() << " bytes, binary file " << expected.size()
                      << " bytes; first difference at offset " << at << "\n  assembled:   " << HexAround(actual, at)
                      << "\n  binary file: " << HexAround(expected, at) << "\nsource:\n"
                      << Slurp(source);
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
