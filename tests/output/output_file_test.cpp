#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "output/output_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

void WriteAndCommit(const std::string& path, const Bytes& bytes) {
    OutputFile file(path);
    file.WriteAll(bytes.data(), bytes.size());
    file.Commit();
}

TEST(OutputFile, ReplacesAnExistingFileCompletelyAndKeepsItsPermissions) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    test::WriteFileBytes(path, Bytes(100, 0xAA));
    ::chmod(path.c_str(), 0640);
    WriteAndCommit(path, {1, 2, 3});
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{1, 2, 3}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// A sprite path that is a link to a file elsewhere: the conversion writes
// through the link and leaves the link, and the file's permissions, alone.
TEST(OutputFile, ALinkedSpriteStaysALinkAndItsFileKeepsItsPermissions) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("elsewhere"));
    const std::string target = dir.File("elsewhere/kept.spr");
    test::WriteFileBytes(target, Bytes(100, 0xAA));
    ::chmod(target.c_str(), 0640);
    const std::string link = dir.File("ship.spr");
    std::filesystem::create_symlink(target, link);
    const std::string input = dir.File("ship.png");
    test::WriteRgbaPng(input, test::FilledImage(2, 1, {255, 0, 0, 255}));

    ConversionSettings settings;
    settings.ColourChoice = ColourMode::Mode64;
    settings.MaskChoice = MaskType::Solid;
    settings.RLECompression = false;
    ConvertFile(input, settings);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    // The 24-byte header, then two red Mode 64 pixels: red, green, blue, 0.
    const Bytes written = test::ReadFileBytes(target);
    ASSERT_EQ(written.size(), 32u);
    EXPECT_EQ((Bytes{written.begin(), written.begin() + 4}), (Bytes{0x02, 0x40, 0x00, 0x00}));
    EXPECT_EQ((Bytes{written.begin() + 24, written.end()}), (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(EntriesIn(dir.Path() / "elsewhere"), 1u);
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

TEST(OutputFile, NothingAppearsUntilCommitAndNothingStaysWithoutIt) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    test::WriteFileBytes(path, {9, 9});
    {
        OutputFile file(path);
        const Bytes bytes(50, 1);
        file.WriteAll(bytes.data(), bytes.size());
        EXPECT_EQ(test::ReadFileBytes(path), (Bytes{9, 9}));
    }
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{9, 9}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(OutputFile, ARefusedFileIsLeftAsItWas) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    test::WriteFileBytes(path, {9, 9});
    ::chmod(path.c_str(), 0444);
    EXPECT_THROW(OutputFile{path}, Error);
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{9, 9}));

    std::filesystem::create_directory(dir.File("folder.spr"));
    EXPECT_THROW(OutputFile{dir.File("folder.spr")}, Error);
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// Runs in a child process: the file size limit stands in for a full disk.
void WriteBeyondAFullDisk(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed = false;
    try {
        WriteAndCommit(path, Bytes(5000, 7));
    } catch (const Error& error) {
        failed = std::string(error.what()).starts_with(path + ": cannot write");
    }
    std::exit(failed ? 0 : 1);
}

// A write that fails half-way leaves the old file untouched and no temporary file behind.
TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoTrace) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    test::WriteFileBytes(path, {9, 9});
    EXPECT_EXIT(WriteBeyondAFullDisk(path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{9, 9}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace skarvo
