/*
 * Runs a table of failing conversions through one parameterised test. Each row supplies a function
 * that builds the input's bytes, the reason expected in the error output and a state for the
 * output folder. The suite first converts the good image alone and keeps that sprite as the
 * reference for every row. A row then prepares its folders, takes a snapshot, runs the tool and
 * compares a second snapshot with the first, so all preparation must come before the first
 * snapshot.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/png_chunks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_jpeg.h"
#include "tests/support/test_png.h"

// Each bad input goes through the command-line tool together with a good
// image in another folder: the bad one fails with its name and reason and
// leaves no trace on disk, the good one is still converted.
namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::ProgramResult;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Callers pass a length below the size; a greater one would append zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

Bytes GoodPng() {
    test::PngImage image;
    image.width = 3;
    image.height = 2;
    image.colourType = 6;
    // Colour type 6 has four samples per pixel, 24 in all; the largest is 23 * 10 = 230, which
    // still fits in 8 bits.
    for (uint16_t i = 0; i < 3 * 2 * 4; ++i) image.samples.push_back(static_cast<uint16_t>(i * 10));
    return test::AssemblePng(test::PngChunks(image));
}

Bytes GoodJpeg() {
    test::JpegImage image;
    image.width = 16;
    image.height = 16;
    image.samples.assign(16 * 16 * 3, 0x80);
    return test::EncodeJpeg(image);
}

Bytes GoodBmp() {
    test::BmpImage image;
    image.width = 4;
    image.height = 4;
    // Four rows of 12 bytes: four pixels of 3 bytes each, already a multiple of 4, so the rows
    // need no padding.
    image.pixels.assign(4 * 12, 0x40);
    return test::BuildBmp(image);
}

// The chunks are made for a real 1 x 1 image and the header's data is replaced afterwards, so the
// image data still holds a single pixel. The 13 bytes keep the IHDR layout: big-endian width and
// height, bit depth 8, colour type 6, then three zeros.
Bytes LyingPng() {
    test::PngImage image;
    image.width = 1;
    image.height = 1;
    image.colourType = 6;
    image.samples = {1, 2, 3, 4};
    std::vector<test::PngChunk> chunks = test::PngChunks(image);
    chunks.front().data = {0x00, 0x00, 0xEA, 0x60, 0x00, 0x00, 0xEA, 0x60, 8, 6, 0, 0, 0};  // 60000 x 60000
    return test::AssemblePng(chunks);
}

constexpr uint32_t Rle8Compression = 1;

// The header claims side x side pixels however few bytes are passed. Uncompressed, 60000 x 60000
// at 8 bits would need 3,600,000,000 bytes, while the table supplies 16.
Bytes LyingBmp(uint32_t compression, Bytes pixels, int32_t side = 60000) {
    test::BmpImage image;
    image.width = side;
    image.height = side;
    image.bitCount = 8;
    image.compression = compression;
    image.colourCount = 2;
    image.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    image.pixels = std::move(pixels);
    return test::BuildBmp(image);
}

// An 8-bit BMP of 4 x 2 pixels with a palette of 4 entries.
Bytes PaletteBmp(uint32_t compression, Bytes pixels) {
    test::BmpImage image;
    image.width = 4;
    image.height = 2;
    image.bitCount = 8;
    image.compression = compression;
    image.colourCount = 4;
    image.palette = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    image.pixels = std::move(pixels);
    return test::BuildBmp(image);
}

// The folders of one case: the bad input in bad/, the good image in good/.
struct CaseFolders {
    fs::path Bad;
    fs::path Good;
};

// Content is a function, so a row's bytes are built when its test runs, not when the table is
// made. Reason need only occur somewhere in the error output.
struct BadInput {
    const char* Name;
    const char* FileName;
    std::function<Bytes()> Content;
    const char* Reason;
    enum { Plain, LockedFolder, ReadOnlySprite } Disk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput; failures then show the row's name.
void PrintTo(const BadInput& input, std::ostream* os) { *os << input.Name; }

void WriteReadOnlySprite(const CaseFolders& folders) {
    WriteFileBytes((folders.Bad / "ship.spr").string(), {'o', 'l', 'd'});
    fs::permissions(folders.Bad / "ship.spr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Everyone may list and enter the folder but not write, so creating a sprite in it is refused.
void LockFolder(const CaseFolders& folders) {
    fs::permissions(folders.Bad, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

std::vector<BadInput> BadInputs() {
    return {
        {"ZeroBytes", "empty.png", [] { return Bytes{}; }, "the file is empty", BadInput::Plain},
        {"TruncatedPng", "cut.png",
         [] {
             const Bytes png = GoodPng();
             // The last 20 bytes are the 12 of IEND, the 4 of IDAT's checksum and 4 of its data,
             // so the cut falls inside IDAT.
             return Cut(png, png.size() - 20);
         },
         "file ends inside chunk IDAT (truncated)", BadInput::Plain},
        {"TruncatedJpeg", "cut.jpg",
         [] {
             const Bytes jpeg = GoodJpeg();
             return Cut(jpeg, jpeg.size() / 2);
         },
         "Premature end of JPEG file", BadInput::Plain},
        {"TruncatedBmp", "cut.bmp",
         [] {
             const Bytes bmp = GoodBmp();
             // The 48 bytes of pixels shrink to 38, which leaves the last stored row incomplete.
             return Cut(bmp, bmp.size() - 10);
         },
         "pixel data extends past the end of the file", BadInput::Plain},
        {"ContentNotTheExtension", "photo.jpg", GoodPng, "not a JPEG file (its content is PNG)", BadInput::Plain},
        {"LyingPngSize", "huge.png", LyingPng, "image data too short for 60000 x 60000 pixels", BadInput::Plain},
        {"LyingBmpSize", "huge.bmp", [] { return LyingBmp(0, Bytes(16, 0)); },
         "pixel data extends past the end of the file", BadInput::Plain},
        // Run-length data may stop early, so only the limit on pixels per byte refuses it.
        {"LyingRleBmpSize", "huge-rle.bmp",
         [] {
             // 0, 1 is the end-of-bitmap code, so the run-length data itself is well formed.
             // Headers of 14 + 40 bytes, a palette of 8 and these 2 make the 64 bytes in the
             // message.
             return LyingBmp(Rle8Compression, {0, 1}, 1000000);
         },
         "1000000 x 1000000 pixels in a file of 64 bytes is beyond the limit", BadInput::Plain},
        {"PaletteIndexOutOfRange", "index.bmp",
         [] {
             // BMP rows are stored from the bottom up: the first four bytes are row 1, and the 9
             // lies in the next four, row 0.
             return PaletteBmp(0, {0, 1, 2, 3, 3, 9, 0, 0});
         },
         "palette index 9 outside a palette of 4 entries (row 0)", BadInput::Plain},
        {"RlePastTheRowEnd", "row.bmp",
         [] {
             // A run of 5 pixels in a row of 4; the first row stored is the bottom one, row 1.
             return PaletteBmp(Rle8Compression, {5, 1, 0, 1});
         },
         "run-length data runs past the end of row 1", BadInput::Plain},
        {"RlePastTheImageEnd", "image.bmp",
         [] {
             // Two runs of 4 fill both rows, each closed by the end-of-line code 0, 0; the third
             // run has no row left.
             return PaletteBmp(Rle8Compression, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1});
         },
         "run-length data runs past the end of the image", BadInput::Plain},
        {"UnwritableOutputFolder", "ship.png", GoodPng, "ship.spr: cannot create the file: Permission denied",
         BadInput::LockedFolder},
        {"ReadOnlyExistingOutput", "ship.png", GoodPng, "ship.spr: cannot create the file: Permission denied",
         BadInput::ReadOnlySprite},
    };
}

// Every file under the folder with its content.
std::map<std::string, Bytes> Snapshot(const fs::path& root) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders and permissions are not recorded: the comparison sees only added, missing or
        // altered files.
        if (entry.is_regular_file()) files[entry.path().string()] = ReadFileBytes(entry.path().string());
    }
    return files;
}

// Root may write into any folder; a folder's permissions are then tried on
// the program run as the unprivileged user "nobody". It runs from a copy in
// the capture folder, since the build folder may be closed to that user.
ProgramResult RunWithoutPrivileges(const std::vector<std::string>& args, const fs::path& capture) {
    const std::string outPath = (capture / "out").string();
    const std::string errPath = (capture / "err").string();
    const std::string program = (capture / "skarvo-sprite").string();
    // The program's file is reached through this folder after the change of user, so that user
    // needs access to it.
    fs::permissions(capture, fs::perms::all);
    fs::copy_file(SKARVO_SPRITE_PROGRAM, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = ::fork();
    if (child == 0) {
        // The capture files are opened before the privileges go; the descriptors stay usable
        // afterwards.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 125 marks a failed preparation and 126 a failed start, so the test can tell both
        // from the tool's own failure.
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
        // The pointers borrow from program and args, which live until execv replaces the process;
        // execv needs the closing null.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(126);
    }
    int raw = 0;
    if (child < 0 || ::waitpid(child, &raw, 0) != child) return {-1, "", "cannot run the program"};
    const Bytes out = ReadFileBytes(outPath);
    const Bytes err = ReadFileBytes(errPath);
    // Death by a signal becomes 128 plus its number, as in a shell: signal 11 gives 139, which
    // cannot pass for the expected 1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
}

class BadInputThroughTheTool : public testing::TestWithParam<BadInput> {
protected:
    // Runs once before the rows. If this conversion fails there is no reference sprite to compare
    // with.
    static void SetUpTestSuite() {
        const test::TempDir alone;
        WriteFileBytes(alone.File("good.png"), GoodPng());
        const ProgramResult result = test::RunSkarvoSprite({"convert", alone.File("good.png")});
        ASSERT_EQ(result.Status, 0) << result.Err;
        goodSprite_ = ReadFileBytes(alone.File("good.spr"));
    }

    static Bytes goodSprite_;
};

Bytes BadInputThroughTheTool::goodSprite_;

TEST_P(BadInputThroughTheTool, FailsNamingTheFileAndLeavesNoTrace) {
    const BadInput& input = GetParam();
    // Only a locked folder under root needs the other user; an ordinary user is already refused by
    // the folder's mode.
    const bool dropPrivileges = input.Disk == BadInput::LockedFolder && ::geteuid() == 0;
    const test::TempDir dir;
    const CaseFolders folders{dir.Path() / "bad", dir.Path() / "good"};
    fs::create_directory(folders.Bad);
    fs::create_directory(folders.Good);
    const fs::path badFile = folders.Bad / input.FileName;
    WriteFileBytes(badFile.string(), input.Content());
    WriteFileBytes((folders.Good / "good.png").string(), GoodPng());
    if (dropPrivileges) {
        // The unprivileged run must reach both folders and write into good/.
        fs::permissions(dir.Path(), fs::perms::all);
        fs::permissions(folders.Good, fs::perms::all);
    }
    // This follows the writing of the input, which the locked folder would refuse to an ordinary
    // user.
    if (input.Disk == BadInput::LockedFolder) LockFolder(folders);
    if (input.Disk == BadInput::ReadOnlySprite) WriteReadOnlySprite(folders);
    // Taken once an old sprite, if the row has one, is in place, so its content is compared too.
    const std::map<std::string, Bytes> before = Snapshot(dir.Path());

    const std::vector<std::string> args = {"convert", badFile.string(), (folders.Good / "good.png").string()};
    // A separate folder keeps the captured output and the copied program out of the second
    // snapshot.
    const test::TempDir capture;
    const ProgramResult result =
        dropPrivileges ? RunWithoutPrivileges(args, capture.Path()) : test::RunSkarvoSprite(args);
    ASSERT_NE(result.Status, 125) << "cannot drop privileges to try folder permissions";
    ASSERT_NE(result.Status, 126) << "cannot start the program without privileges";

    // One failed file makes the whole call end with 1, although the other was converted.
    EXPECT_EQ(result.Status, 1) << result.Err;
    EXPECT_NE(result.Err.find(badFile.string() + ": "), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(input.Reason), std::string::npos) << result.Err;
    // Only the good image's sprite is new; everything else, an old sprite
    // included, is as it was, and no temporary file is left behind.
    std::map<std::string, Bytes> after = Snapshot(dir.Path());
    const std::string goodSprite = (folders.Good / "good.spr").string();
    // Checked first because operator[] below would insert an empty entry for a missing sprite.
    ASSERT_EQ(after.count(goodSprite), 1u) << result.Err;
    // The sprite must equal the one converted alone: a failing neighbour may not change a single
    // byte.
    EXPECT_EQ(after[goodSprite], goodSprite_);
    after.erase(goodSprite);
    EXPECT_EQ(after, before);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadInputThroughTheTool, testing::ValuesIn(BadInputs()),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace skarvo
