/*
 * Runs the built program on small images in a temporary folder, mostly its convert command, and
 * checks the exit status, the error text and the files that come out. The fixture gives each of
 * its tests a new folder with a two-pixel ship.png; tests add more images, name them in full or
 * relative to the folder the program runs in, and read the outputs back. The status separates the
 * outcomes: 0 for success, 1 when a file failed though others may have been converted, 2 for a
 * refused command line. Batch tests repeat one command with several job counts, as neither files
 * nor messages may depend on the threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/version.h"
#include "tests/cli/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReadFileBytes;
using test::RunSkarvoSprite;

// GoogleTest builds a new fixture object for each test, so files that one test leaves behind are
// not seen by the next. Tests may therefore reuse names such as ship.spr and count the files in
// the folder.
class ConvertCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // One row of two pixels in RGBA order: opaque red, then blue with alpha 128. Many expected
        // values below follow from this: width 2, height 1, and one pixel that is neither opaque
        // nor empty.
        test::WriteRgbaPng(dir_.File("ship.png"), test::MakeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

    test::TempDir dir_;
};

TEST_F(ConvertCommand, WritesTheSpriteNextToTheImage) {
    const auto result = RunSkarvoSprite({"convert", dir_.File("ship.png")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    // The header is 24 bytes of big-endian values: 0x0220 has the default mode 32 in its low byte,
    // and bytes 4 to 7 hold width 2 and height 1. The values at 12 and 16 count from their own
    // position, so the pixels start at 12 + 12 = 24 and the mask at 16 + 12 = 28. The pixels are
    // little-endian 5-6-5 words, 0xF800 for red and 0x001F for blue, and the mask bytes 0xFF and
    // 0x80 are the alphas 255 and 128.
    EXPECT_EQ(ReadFileBytes(dir_.File("ship.spr")),
              (Bytes{0x02, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x0C, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00, 0xFF, 0x80}));
}

// Mixes the ways to give a value, as a separate word, after an equals sign and joined to a short
// option, so that one run covers the parsing as well as the effect of the options.
TEST_F(ConvertCommand, OptionsReachTheConversion) {
    const auto result =
        RunSkarvoSprite({"convert", "--mode", "64", "--mask=solid", "--format", "asm", "--underscore", "--no-rle",
                         "--name", "Hero", "--x-origin", "-5", "--y-origin", "$10", "-j1", dir_.File("ship.png")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    // With --underscore the dot before the extension becomes an underscore, so the output is
    // ship_asm.
    const Bytes text = ReadFileBytes(dir_.File("ship_asm"));
    // The text shows where the options went: $0240 has mode 64 (0x40) in its low byte, the origin
    // reads -5,16 because $10 is hexadecimal, and Hero is part of both labels. With the solid mask
    // the mask's offset is 0 and the pixels carry no alpha: red is $FF000000 and blue, whose alpha
    // was 128, is $0000FF00.
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "sp_Hero\n\tdc.w\t$0240,$0000\n\tdc.w\t2,1,-5,16\n\tdc.l\ts32p_Hero-*\n\tdc.l\t0\n\tdc.l\t0\n"
              "s32p_Hero\n\tdc.l\t$FF000000,$0000FF00\n\n");
}

// "abc" as an origin silently meant the centre. It still does, as the
// format's rule has it, but the command says so; the status and the bytes
// stay as they were.
TEST_F(ConvertCommand, AnOriginThatIsNotANumberIsWarnedOf) {
    // An origin of -1 asks for the centre explicitly and gives no warning. Its bytes are the
    // reference for the cases below and are read at once, since each later run writes the same
    // ship.spr.
    const auto centred = RunSkarvoSprite({"convert", "--x-origin", "-1", "--y-origin", "-1", dir_.File("ship.png")});
    ASSERT_EQ(centred.Status, 0) << centred.Err;
    EXPECT_EQ(centred.Err, "");
    const Bytes centre = ReadFileBytes(dir_.File("ship.spr"));
    // The two cases differ in reach. A bad x origin moves both axes to the centre, so the valid 5
    // for y is dropped as well; a bad y origin, here the digit 1 and a capital letter O, affects y
    // alone. With x at -1 the second case also ends up centred on both axes, so one reference
    // serves for both.
    const struct {
        std::vector<std::string> Options;
        std::string Warning;
    } cases[] = {
        {{"--x-origin", "abc", "--y-origin", "5"},
         "warning: --x-origin \"abc\" is not a number: the centre is used for both x and y\n"},
        {{"--x-origin", "-1", "--y-origin", "1O"},
         "warning: --y-origin \"1O\" is not a number: the centre is used for y\n"},
    };
    for (const auto& [options, warning] : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir_.File("ship.png"));
        const auto result = RunSkarvoSprite(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Err, warning);
        // The option at index 1 is the x origin's text, which tells the two cases apart in a
        // failure message.
        EXPECT_EQ(ReadFileBytes(dir_.File("ship.spr")), centre) << options[1];
    }
    // A number, in any of the forms the field takes, is no cause for a warning.
    const auto numbers = RunSkarvoSprite({"convert", "--x-origin", "$1", "--y-origin", " -0x2", dir_.File("ship.png")});
    EXPECT_EQ(numbers.Status, 0);
    // The dollar sign and 0x both mark hexadecimal, and a leading space and a minus sign are
    // accepted too.
    EXPECT_EQ(numbers.Err, "");
}

TEST_F(ConvertCommand, ShadowGrowsTheSprite) {
    const auto result = RunSkarvoSprite({"convert", "--shadow", "--no-rle", dir_.File("ship.png")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    const Bytes sprite = ReadFileBytes(dir_.File("ship.spr"));
    // Bytes 4 to 7 are the big-endian width and height: the 2 x 1 image has become 6 x 4 to make
    // room for the shadow.
    EXPECT_EQ((Bytes(sprite.begin() + 4, sprite.begin() + 8)), (Bytes{0x00, 0x06, 0x00, 0x04}));
}

TEST_F(ConvertCommand, AFailingFileIsNamedAndTheOthersStillConvert) {
    // Six of the eight bytes of a PNG signature, so the file exists and can be opened but is no
    // complete image. The missing.png below covers the other kind of failure, a file that is not
    // there.
    test::WriteFileBytes(dir_.File("broken.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A});
    test::WriteRgbaPng(dir_.File("other.png"), test::MakeImage(1, 1, {1, 2, 3, 4}));
    const auto result = RunSkarvoSprite(
        {"convert", dir_.File("broken.png"), dir_.File("missing.png"), dir_.File("other.png"), dir_.File("ship.png")});
    // One failed file is enough for status 1, even though the two good images, which come after
    // the bad ones on the command line, are converted.
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(dir_.File("broken.png") + ": "), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(dir_.File("missing.png") + ": "), std::string::npos) << result.Err;
    EXPECT_FALSE(Exists("broken.spr"));
    EXPECT_TRUE(Exists("other.spr"));
    EXPECT_TRUE(Exists("ship.spr"));
}

TEST_F(ConvertCommand, TheLaterOfTwoInputsWithOneOutputWins) {
    // ship.png and ship.PNG give the same output path, here in two spellings.
    test::WriteRgbaPng(dir_.File("ship.PNG"), test::MakeImage(3, 1, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    // The folder has to exist, as the system resolves sub/../ship.PNG by going through sub.
    std::filesystem::create_directory(dir_.Path() / "sub");
    const std::vector<std::pair<std::string, std::string>> spellings = {{"ship.png", "./ship.PNG"},
                                                                        {"ship.png", "sub/../ship.PNG"},
                                                                        {"ship.png", ".//ship.PNG"},
                                                                        {dir_.File("ship.png"), "ship.PNG"},
                                                                        {"./ship.png", dir_.File("ship.PNG")}};
    for (const auto& [first, second] : spellings) {
        // With two threads either file may finish first, so a wrong order might pass a single run
        // by luck; repeating it makes that less likely.
        for (int round = 0; round < 3; ++round) {
            const auto result = RunSkarvoSprite({"convert", "-j", "2", first, second}, dir_.Path());
            ASSERT_EQ(result.Status, 0) << result.Err;
            // Byte 5 is the low byte of the width, which tells the inputs apart: 3 comes from
            // ship.PNG, 2 would come from ship.png.
            EXPECT_EQ(ReadFileBytes(dir_.File("ship.spr"))[5], 3) << first << " then " << second;  // ship.PNG's width
        }
    }
}

// A batch starts its largest files first; the failures are still printed in
// command-line order and every sprite is the one that -j 1 writes.
TEST_F(ConvertCommand, LargestFirstKeepsTheOrderOfFailuresAndTheBytes) {
    // Makes a square image from a fixed seed, so each run of the test sees the same pixels. The
    // green channel is the row number modulo 256; red and alpha are either constant or
    // pseudo-random.
    const auto noise = [](int32_t side, uint32_t seed) {
        std::vector<uint8_t> rgba;
        for (int32_t i = 0; i < side * side; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which is well defined, so the sequence is the
            // same everywhere. It also advances for flat pixels, whose random value goes unused.
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the lowest bits of a generator of this kind repeat
            // after very short cycles.
            const auto random = static_cast<uint8_t>(seed >> 16);
            // Runs in the top half, noise below, so that some blocks compress.
            const bool flat = i < side * side / 2 && i % 64 < 40;
            // Setting the lowest bit keeps a noisy alpha from being 0, so no pixel of these images
            // is fully transparent.
            rgba.insert(rgba.end(), {flat ? uint8_t{7} : random, static_cast<uint8_t>(i / side), 90,
                                     flat ? uint8_t{255} : static_cast<uint8_t>(random | 1)});
        }
        return test::MakeImage(side, side, rgba);
    };
    test::WriteFileBytes(dir_.File("a-broken.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A});
    test::WriteRgbaPng(dir_.File("b-medium.png"), noise(600, 1));
    test::WriteRgbaPng(dir_.File("d-medium.png"), noise(520, 2));
    test::WriteRgbaPng(dir_.File("e-large.png"), noise(1024, 3));
    // The largest image comes last and the two bad files stand first and third, so the order of
    // work by size differs clearly from the command-line order that the messages must keep.
    const std::vector<std::string> images = {"a-broken.png", "b-medium.png", "c-missing.png",
                                             "ship.png",     "d-medium.png", "e-large.png"};
    const std::vector<std::string> sprites = {"b-medium.spr", "ship.spr", "d-medium.spr", "e-large.spr"};
    // Runs the batch with the given number of jobs and returns the program's result with the bytes
    // of the four sprites, in the order of the sprites list.
    const auto convert = [&](const char* jobs) {
        std::vector<std::string> args = {"convert", "-j", jobs};
        args.insert(args.end(), images.begin(), images.end());
        const auto result = RunSkarvoSprite(args, dir_.Path());
        std::vector<Bytes> written;
        for (const std::string& sprite : sprites) {
            written.push_back(ReadFileBytes(dir_.File(sprite)));
            // Removes each sprite after reading it, so that the next run cannot match on a file
            // left by the one before.
            std::filesystem::remove(dir_.File(sprite));
        }
        return std::pair{result, written};
    };
    // The run on one thread is the reference; the runs on two, three and four threads must equal
    // it in status, error text and bytes.
    const auto [one, expected] = convert("1");
    EXPECT_EQ(one.Status, 1);
    EXPECT_EQ(one.Err.find("a-broken.png: "), 0u) << one.Err;
    // The newline in front means that c-missing.png starts a line of its own, and it has to come
    // after the message for a-broken.png, which stands at position 0.
    EXPECT_NE(one.Err.find("\nc-missing.png: "), std::string::npos) << one.Err;
    for (const char* jobs : {"2", "3", "4"}) {
        const auto [many, written] = convert(jobs);
        EXPECT_EQ(many.Status, 1) << jobs;
        EXPECT_EQ(many.Err, one.Err) << jobs;
        EXPECT_TRUE(written == expected) << jobs;
    }
}

TEST_F(ConvertCommand, UsageErrorsConvertNothing) {
    // The frame sizes probe the limits of the parser: 0x4 is a width of 0 and not a hexadecimal
    // number, signs and leading spaces are refused, and 2147483648 is one more than the largest
    // 32-bit signed integer. The last entry runs the program with no arguments at all.
    const std::vector<std::vector<std::string>> cases = {
        {"convert"},
        {"convert", "--mode", "24", "ship.png"},
        {"convert", "--mask", "none", "ship.png"},
        {"convert", "--format", "elf", "ship.png"},
        {"convert", "--shadow", "--mask", "bitmask", "ship.png"},
        {"convert", "--jobs", "0", "ship.png"},
        {"convert", "--name"},
        {"convert", "--colour", "ship.png"},
        {"convert", "--no-rle=yes", "ship.png"},
        {"convert", "--frames", "0x4", "ship.png"},
        {"convert", "--frames", "4x0", "ship.png"},
        {"convert", "--frames", "0x0", "ship.png"},
        {"convert", "--frames", "-0x4", "ship.png"},
        {"convert", "--frames", "32", "ship.png"},
        {"convert", "--frames", "4x", "ship.png"},
        {"convert", "--frames", "x4", "ship.png"},
        {"convert", "--frames", "-1x4", "ship.png"},
        {"convert", "--frames", "+1x4", "ship.png"},
        {"convert", "--frames", " 1x4", "ship.png"},
        {"convert", "--frames", "4x4x4", "ship.png"},
        {"convert", "--frames", "2147483648x1", "ship.png"},
        {"convert", "--frames"},
        {"convert", "--skip-empty", "ship.png"},
        {"transmogrify", "ship.png"},
        {},
    };
    for (const auto& args : cases) {
        // The folder does hold ship.png, so a command line accepted by mistake would leave a
        // ship.spr for the check below to find.
        const auto result = RunSkarvoSprite(args, dir_.Path());
        EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(result.Err.empty());
        EXPECT_FALSE(Exists("ship.spr"));
    }
}

// Regression: -j 64 where the system refuses threads aborted the program.
TEST_F(ConvertCommand, ManyJobsUnderAThreadLimitStillConvertEveryFile) {
    // Gives every user full access to the folder, so that the program can write its sprites there
    // whichever user the setup runs it as.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
    std::vector<std::string> args = {"convert", "-j", "64"};
    for (int i = 0; i < 20; ++i) {
        const std::string name = "s" + std::to_string(i) + ".png";
        test::WriteRgbaPng(dir_.File(name), test::MakeImage(1, 1, {1, 2, 3, 255}));
        args.push_back(name);
    }
    test::ProgramSetup setup;
    setup.Folder = dir_.Path();
    // Two is far below the 64 jobs asked for, so the program has to get through the twenty files
    // with fewer threads than it wants.
    setup.Processes = 2;
    const test::SetUpRun run = test::RunSkarvoSpriteUnder(setup, args);
    // A setup that cannot be arranged on this machine gives its reason here, and the test is
    // skipped with that reason instead of failing.
    if (!run.Unavailable.empty()) GTEST_SKIP() << run.Unavailable;
    EXPECT_EQ(run.Result.Status, 0) << run.Result.Err;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(Exists("s" + std::to_string(i) + ".spr")) << i;
}

TEST_F(ConvertCommand, FramesAndCSource) {
    // ship.png: an opaque and a half-transparent pixel; ghost.png: two fully transparent ones.
    test::WriteRgbaPng(dir_.File("ghost.png"), test::MakeImage(2, 1, {1, 2, 3, 0, 4, 5, 6, 0}));
    // Cutting the 2 x 1 image into frames of 1 x 1 gives frames 0 and 1, hence the array
    // ship_1_spr for the second and a frame count of 2.
    auto result = RunSkarvoSprite({"convert", "--frames", "1x1", "--format", "c", "ship.png"}, dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    const Bytes source = ReadFileBytes(dir_.File("ship.c"));
    const std::string text(source.begin(), source.end());
    EXPECT_NE(text.find("const unsigned char ship_1_spr[] = {\n"), std::string::npos) << text;
    EXPECT_NE(text.find("const unsigned long ship_frame_count = 2;\n"), std::string::npos) << text;
    EXPECT_TRUE(Exists("ship.h"));

    // One thread and two give the same files; an empty frame is left out but keeps its number.
    for (const char* jobs : {"1", "2"}) {
        // Also covers the capital X as separator. Both frames of ghost.png are empty, so with
        // --skip-empty nothing is left to write for it; that counts as a failure and sets status
        // 1, while ship.png is still converted.
        result = RunSkarvoSprite(
            {"convert", "-j", jobs, "--frames=1X1", "--underscore", "--skip-empty", "ship.png", "ghost.png"},
            dir_.Path());
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, "ghost.png: every frame is fully transparent; nothing was written\n");
        // Laid out like the whole sprite above, but 1 x 1. The single pixel fills bytes 24 and 25,
        // and two zero bytes follow it, so that the mask still starts at 16 + 12 = 28.
        EXPECT_EQ(ReadFileBytes(dir_.File("ship_0_spr")),
                  (Bytes{0x02, 0x20, 0x00, 0x20, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x0C, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0xFF}))
            << jobs;
        // The half-transparent pixel does not count as empty, so its frame is written.
        EXPECT_TRUE(Exists("ship_1_spr"));
        EXPECT_FALSE(Exists("ghost_0_spr"));
        EXPECT_FALSE(Exists("ghost_1_spr"));
    }
}

// Two files of one call whose C arrays and include guards would have the
// same names: the later on the command line fails, naming the earlier, on
// one thread and on several, also when the later is the larger and starts
// first. Files with one output replace each other and never clash.
TEST_F(ConvertCommand, CNamesThatWouldBeTheSameFailTheLaterFile) {
    // In the case of three files both later ones name the first: a-b.png failed, so a_b.png is not
    // reported against it. Ship and ship differ only in case and still clash. The last two cases
    // expect no failure, one because both inputs lead to the same output file, the other because
    // its output is assembler.
    const struct {
        std::vector<std::string> Files;
        std::vector<std::string> Options;
        std::vector<std::pair<std::string, std::string>> Failures;  // the later file, the earlier one
    } cases[] = {
        {{"a-b.png", "a_b.png"}, {}, {{"a_b.png", "a-b.png"}}},
        {{"\xC3\xA9.png", "\xC3\xA8.png"}, {}, {{"\xC3\xA8.png", "\xC3\xA9.png"}}},
        {{"a b.png", "a-b.png", "a_b.png"}, {}, {{"a-b.png", "a b.png"}, {"a_b.png", "a b.png"}}},
        {{"Ship.png", "ship.png"}, {"--frames", "1x1"}, {{"ship.png", "Ship.png"}}},
        {{"one.png", "two.png"}, {"--name", "hero"}, {{"two.png", "one.png"}}},
        {{"x.png", "./x.png"}, {}, {}},
        {{"a-b.png", "a_b.png"}, {"--format", "asm"}, {}},
    };
    for (const auto& c : cases) {
        for (const char* jobs : {"1", "4"}) {
            // A new folder for each run, so that the checks for existing files see what this run
            // wrote and nothing older.
            const test::TempDir dir;
            bool larger = false;
            for (const std::string& file : c.Files) {
                // Each file larger than the one before, so that the last starts first.
                const int32_t side = larger ? 64 : 2;
                larger = true;
                test::WriteRgbaPng(dir.File(file), test::FilledImage(side, side, {1, 2, 3, 255}));
            }
            std::vector<std::string> args = {"convert", "--format", "c", "-j", jobs};
            // The options of the case come after --format c, so the --format asm of the last case
            // takes its place.
            args.insert(args.end(), c.Options.begin(), c.Options.end());
            args.insert(args.end(), c.Files.begin(), c.Files.end());
            const auto result = RunSkarvoSprite(args, dir.Path());
            EXPECT_EQ(result.Status, c.Failures.empty() ? 0 : 1) << c.Files[0] << "\n" << result.Err;
            // Drops the four characters of .png and adds .c, so a_b.png gives the path of a_b.c in
            // the folder.
            const auto source = [&](const std::string& file) {
                return dir.File(file.substr(0, file.size() - 4) + ".c");
            };
            for (const auto& [later, earlier] : c.Failures) {
                const std::size_t at = result.Err.find(later + ": its C names");
                ASSERT_NE(at, std::string::npos) << result.Err;
                // Cuts out the one message about this file, so that the checks below cannot be met
                // by text from another file's message.
                const std::string line = result.Err.substr(at, result.Err.find('\n', at) - at);
                EXPECT_NE(line.find("would be those of " + earlier + ","), std::string::npos) << line;
                EXPECT_NE(line.find("--name"), std::string::npos) << line;
                EXPECT_FALSE(std::filesystem::exists(source(later))) << line;
                EXPECT_TRUE(std::filesystem::exists(source(earlier))) << line;
            }
            // Each message is one line, so counting newlines shows that nothing was reported
            // beyond the expected failures. The cast avoids comparing a signed count with an
            // unsigned size.
            EXPECT_EQ(static_cast<std::size_t>(std::count(result.Err.begin(), result.Err.end(), '\n')),
                      c.Failures.size())
                << result.Err;
        }
    }
}

// A frame left out as empty whose file an earlier run wrote is named, as the
// folder now holds frames of two runs; the file stays and the exit status is
// the batch's. Assembler and C output hold every frame in one file, so no
// frame of theirs can be left behind.
TEST(ConvertCommandSkipEmpty, AFrameLeftOutWhoseFileIsFromAnEarlierRunIsNamed) {
    const std::string ghost = "ghost.png: every frame is fully transparent; nothing was written\n";
    const std::string stale = " is from an earlier run: its frame is fully transparent now and was left out\n";
    const struct {
        const char* Format;
        // The binary text also fixes the order: the left-behind frames of sheet.png by number,
        // then the failure of ghost.png. The empty frame of new.png is not mentioned, as no file
        // of that name exists.
        std::string Err;
    } cases[] = {
        {"binary", "sheet.png: sheet_1.spr" + stale + "sheet.png: sheet_2.spr" + stale + ghost},
        {"asm", ghost},
        {"c", ghost},
    };
    for (const auto& c : cases) {
        const bool binary = std::string(c.Format) == "binary";
        test::TempDir dir;
        test::WriteRgbaPng(dir.File("sheet.png"), test::MakeImage(3, 1, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));
        auto result = RunSkarvoSprite({"convert", "--format", c.Format, "--frames", "1x1", "sheet.png"}, dir.Path());
        ASSERT_EQ(result.Status, 0) << result.Err;
        // Counts the entries of the folder; the empty braces stand for the end iterator.
        const auto files = [&] { return std::distance(std::filesystem::directory_iterator(dir.Path()), {}); };
        const auto filesBefore = files();
        // Kept from before the second run, to show later that the old file was named but not
        // changed.
        const Bytes lastFrame = binary ? ReadFileBytes(dir.File("sheet_2.spr")) : Bytes{};

        // Frames 1 and 2 are empty now; new.png's empty frame 1 never had a file.
        test::WriteRgbaPng(dir.File("sheet.png"), test::MakeImage(3, 1, {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 0}));
        test::WriteRgbaPng(dir.File("new.png"), test::MakeImage(2, 1, {1, 2, 3, 255, 4, 5, 6, 0}));
        test::WriteRgbaPng(dir.File("ghost.png"), test::MakeImage(1, 1, {1, 2, 3, 0}));
        result = RunSkarvoSprite(
            {"convert", "--format", c.Format, "--frames", "1x1", "--skip-empty", "sheet.png", "new.png", "ghost.png"},
            dir.Path());
        EXPECT_EQ(result.Status, 1) << c.Format;
        EXPECT_EQ(result.Err, c.Err) << c.Format;
        if (binary) {
            EXPECT_EQ(ReadFileBytes(dir.File("sheet_2.spr")), lastFrame);
        }
        // The inputs new.png and ghost.png, and new.png's outputs: nothing was deleted.
        EXPECT_EQ(files(), filesBefore + 2 + (std::string(c.Format) == "c" ? 2 : 1)) << c.Format;
    }
}

TEST_F(ConvertCommand, ASheetThatIsNotWholeFramesFailsAndWritesNothing) {
    for (const char* format : {"binary", "asm", "c"}) {
        const auto result =
            RunSkarvoSprite({"convert", "--format", format, "--frames", "2x2", "ship.png"}, dir_.Path());
        EXPECT_EQ(result.Status, 1) << format;
        // The width of 2 would fit one frame, but the height of 1 is not a multiple of 2; the
        // message still states the rule for both.
        EXPECT_EQ(result.Err,
                  "ship.png: the image of 2 x 1 pixels is not a whole number of frames of 2 x 2: its width must be a "
                  "multiple of 2 and its height of 2\n")
            << format;
        // The one entry left is ship.png itself, so not even a partial output remains.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1) << format;
    }
}

TEST_F(ConvertCommand, OptionsMayFollowTheImagesAndDoubleDashEndsThem) {
    test::WriteRgbaPng(dir_.File("-dash.png"), test::MakeImage(1, 1, {1, 2, 3, 255}));
    // The options stand after ship.png and must still apply to it. Without the double dash,
    // -dash.png would be read as options because of its leading dash.
    const std::vector<std::string> args = {"convert", "ship.png", "--mode=16", "-j2", "--", "-dash.png"};
    // POSIXLY_CORRECT would make getopt stop at the first file.
    for (const bool posixlyCorrect : {false, true}) {
        if (posixlyCorrect) setenv("POSIXLY_CORRECT", "1", 1);
        const auto result = RunSkarvoSprite(args, dir_.Path());
        // Done in both rounds, so that the variable does not stay set for tests that run later in
        // this process.
        unsetenv("POSIXLY_CORRECT");
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(ReadFileBytes(dir_.File("ship.spr"))[1], 0x10) << posixlyCorrect;  // form word 0x0210
        EXPECT_EQ(ReadFileBytes(dir_.File("-dash.spr"))[1], 0x10) << posixlyCorrect;
    }
}

// No folder or image is prepared here: the command line is refused before the named files matter.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> Args;
        std::string FirstLine;
    };
    // Some expectations are less plain: --n is ambiguous because --name and --no-rle both start
    // with it, an unknown option is named without its value, and -j0 is reported under its long
    // name --jobs. The frame sizes 0x0 and 0x4 are refused with different texts.
    const std::vector<Case> cases = {
        {{"convert", "--colour", "ship.png"}, "skarvo-sprite convert: unknown option --colour"},
        {{"convert", "--colour=red", "ship.png"}, "skarvo-sprite convert: unknown option --colour"},
        {{"convert", "-q", "ship.png"}, "skarvo-sprite convert: unknown option -q"},
        {{"convert", "--no-rle=yes", "ship.png"}, "skarvo-sprite convert: option --no-rle takes no value"},
        {{"convert", "ship.png", "--name"}, "skarvo-sprite convert: option --name needs a value"},
        {{"convert", "ship.png", "-j"}, "skarvo-sprite convert: option -j needs a value"},
        {{"convert", "--n", "ship.png"}, "skarvo-sprite convert: option --n is ambiguous"},
        {{"convert", "-j0", "ship.png"},
         "skarvo-sprite convert: --jobs must be a whole number from 1 to 9999, not '0'"},
        {{"convert", "--mask=bitmask", "--shadow", "ship.png"},
         "skarvo-sprite convert: the shadow needs the alpha mask"},
        {{"convert", "--json", "ship.png"}, "skarvo-sprite convert: unknown option --json"},
        {{"convert", "--format", "cpp", "ship.png"},
         "skarvo-sprite convert: --format must be binary, asm or c, not 'cpp'"},
        {{"convert", "--frames", "0x0", "ship.png"},
         "skarvo-sprite convert: --frames must be WIDTHxHEIGHT in pixels, each a whole number from 1 to 2147483647 "
         "(like 32x32), not '0x0'"},
        {{"convert", "--frames", "-0x4", "ship.png"},
         "skarvo-sprite convert: --frames must be WIDTHxHEIGHT in pixels, each a whole number from 1 to 2147483647 "
         "(like 32x32), not '-0x4'"},
        {{"convert", "--frames", "0x4", "ship.png"},
         "skarvo-sprite convert: a frame must be at least 1 x 1 pixels, not 0 x 4"},
        {{"convert", "--skip-empty", "ship.png"}, "skarvo-sprite convert: leaving out empty frames needs a frame size"},
        // Checked once every option is read, before --help is looked at.
        {{"convert", "--shadow", "--help", "--mask", "solid"},
         "skarvo-sprite convert: the shadow needs the alpha mask"},
        {{"info", "--json=yes", "ship.spr"}, "skarvo-sprite info: option --json takes no value"},
        {{"info", "-o", "x", "ship.spr"}, "skarvo-sprite info: unknown option -o"},
        {{"decode", "ship.spr", "-o"}, "skarvo-sprite decode: option -o needs a file name"},
        {{"decode", "ship.spr", "--output="}, "skarvo-sprite decode: option -o needs a file name"},
        {{"decode", "--force=yes", "ship.spr"}, "skarvo-sprite decode: option --force takes no value"},
    };
    for (const Case& c : cases) {
        const auto result = RunSkarvoSprite(c.Args);
        EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(c.Args);
        // Compares the first line only, so text after it does not matter here; without a newline
        // the whole text is compared.
        EXPECT_EQ(result.Err.substr(0, result.Err.find('\n')), c.FirstLine) << ::testing::PrintToString(c.Args);
    }
}

TEST_F(ConvertCommand, HelpAndVersion) {
    const auto help = RunSkarvoSprite({"convert", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--x-origin"), std::string::npos);
    // The origin's lines say that a text that is not a number means the
    // centre and is warned of, within a terminal's 80 columns.
    const std::size_t origin = help.Out.find("  --x-origin");
    // The block runs from --x-origin to the end of the line that introduces --y-origin. If that
    // option were missing, both searches would give npos and the assertion below would stop the
    // test before the text is cut.
    const std::size_t originEnd = help.Out.find('\n', help.Out.find("  --y-origin"));
    ASSERT_NE(originEnd, std::string::npos);
    const std::string originLines = help.Out.substr(origin, originEnd - origin);
    EXPECT_NE(originLines.find("not a number"), std::string::npos) << originLines;
    EXPECT_NE(originLines.find("warning"), std::string::npos) << originLines;
    // Steps through the block line by line. The last line has no newline, so its end is capped at
    // the size of the text, and at then moves past it and ends the loop.
    for (std::size_t at = 0; at < originLines.size();) {
        const std::size_t end = std::min(originLines.find('\n', at), originLines.size());
        EXPECT_LE(end - at, std::size_t{80}) << originLines.substr(at, end - at);
        at = end + 1;
    }
    EXPECT_NE(help.Out.find("--frames WxH"), std::string::npos);
    EXPECT_NE(help.Out.find("NAME_frame_count"), std::string::npos);
    const auto version = RunSkarvoSprite({"--version"});
    EXPECT_EQ(version.Status, 0);
    // An exact comparison, so the version line has to be the whole output.
    EXPECT_EQ(version.Out, "skarvo-sprite " + std::string(Version) + "\n");
    // The manual page built with the program carries the same number.
    const Bytes page = ReadFileBytes(SKARVO_MANUAL_PAGE);
    const std::string text(page.begin(), page.end());
    // The first line of the page is its title line, which must carry the same version as the
    // program.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              ".TH SKARVO-SPRITE 1 \"\" \"skarvo-sprite " + std::string(Version) + "\" \"User Commands\"");
}

}  // namespace
}  // namespace skarvo
