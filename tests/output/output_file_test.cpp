/*
 * Checks on a real file system that an output file either replaces its target completely or leaves
 * it as it was. Bytes go to a hidden temporary file first; Commit brings them to the path, and an
 * OutputFile destroyed without it removes its temporary file. The tests prepare a temporary
 * folder, write, and then compare contents, permissions and the number of entries, as a leftover
 * shows up as one entry too many. A table of unusual targets shares one test body through
 * callbacks. The last tests clean up after writers that never commit, found by process ID or
 * through a shared TemporaryFiles, and make a write fail inside a child process.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "job/conversion_job.h"
#include "output/output_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Hidden files count too, while "." and ".." are left out by the iterator, and subfolders count as
// one entry without being entered.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// When WriteAll or Commit throws, the exception passes through and the destructor of file runs
// before the caller sees it, so callers can look for leftovers straight away. An empty source
// means that no input file is named.
void WriteAndCommit(const std::string& path, const Bytes& bytes, const std::string& source = {}) {
    OutputFile file(path, source);
    file.WriteAll(bytes.data(), bytes.size());
    file.Commit();
}

TEST(OutputFile, ReplacesAnExistingFileCompletelyAndKeepsItsPermissions) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    // The old content is longer than the new, 100 bytes against 3, so a tail left from the old
    // file would fail the comparison.
    test::WriteFileBytes(path, Bytes(100, 0xAA));
    ::chmod(path.c_str(), 0640);
    WriteAndCommit(path, {1, 2, 3});
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{1, 2, 3}));
    // The word struct is needed because the function stat hides the type of the same name.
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
    // ConvertFile derives ship.spr from ship.png, so this link lies exactly where the sprite is
    // going to be written.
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
    // 24 bytes of header and 2 pixels of 4 bytes make 32; anything of the old 100 bytes would make
    // the file longer.
    ASSERT_EQ(written.size(), 32u);
    EXPECT_EQ((Bytes{written.begin(), written.begin() + 4}), (Bytes{0x02, 0x40, 0x00, 0x00}));
    EXPECT_EQ((Bytes{written.begin() + 24, written.end()}), (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0}));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing but kept.spr may remain beside the target; the folder above holds "elsewhere", the
    // link and the input image.
    EXPECT_EQ(EntriesIn(dir.Path() / "elsewhere"), 1u);
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

TEST(OutputFile, NothingAppearsUntilCommitAndNothingStaysWithoutIt) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    test::WriteFileBytes(path, {9, 9});
    {
        // The inner block ends the life of file without a Commit, so the checks after it see what
        // the destructor leaves.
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
    // The braces matter: OutputFile(path) as a statement would declare a new variable called path.
    // The constructor itself must refuse, since a rename over the path would ask for write
    // permission on the folder and not on the file.
    EXPECT_THROW(OutputFile{path}, Error);
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{9, 9}));

    std::filesystem::create_directory(dir.File("folder.spr"));
    EXPECT_THROW(OutputFile{dir.File("folder.spr")}, Error);
    // The read-only file and the folder are the two entries, so neither refusal has left a
    // temporary file.
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// Sets the process's umask for the life of a test.
class Umask {
public:
    // umask sets the new mask and returns the old one in a single call, which is why the
    // constructor can save it this way. The mask belongs to the whole process and would otherwise
    // carry over into later tests.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    // A copy would restore the mask a second time, at the end of its own life.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

// ASSERT_EQ would not compile in a function that returns a value. After a failure the zeroed
// status is returned, so checks on its mode fail as well. Links are followed, so the status is
// that of the file behind them.
struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// Temporary files start with a dot and no name in the table does, so a hidden entry is a leftover.
// Counting entries would not serve here, as the places hold different numbers of files.
bool HasHiddenEntry(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".")) return true;
    }
    return false;
}

// An output in an unusual place: what the folder holds before, and what must
// hold after writing {1, 2, 3} to Output. Old files hold {9, 9}.
struct OddPlace {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* Name;
    std::string Output;
    std::function<void(const test::TempDir& dir)> Prepare;
    // When true, the output path is also passed as the input file, which the writer must refuse.
    bool OutputIsSource = false;
    std::string Refusal;  // the end of the message, or empty when the file is written
    // Runs after a write and after a refusal alike. The default does nothing, because calling an
    // empty std::function would throw.
    std::function<void(const test::TempDir& dir)> Check = [](const test::TempDir&) {};
};

const Bytes OldBytes{9, 9};
const Bytes NewBytes{1, 2, 3};
constexpr uid_t OtherOwner = 4321;

// The mode is set by chmod after writing, because the umask would take bits from a mode given at
// creation: under 022, 0666 would end as 0644.
void OldFile(const test::TempDir& dir, const std::string& name, mode_t mode) {
    test::WriteFileBytes(dir.File(name), OldBytes);
    ::chmod(dir.File(name).c_str(), mode);
}

const OddPlace OddPlaces[] = {
    {"NameOf254BytesAsNewFileWithTheUsualMode", std::string(250, 'n') + ".spr", [](const test::TempDir&) {}, false, "",
     [](const test::TempDir& dir) {
         // The name is 250 + 4 = 254 bytes long, and common file systems allow 255, so a temporary
         // name made by adding to it would not fit. A new file gets 0666 without the bits of umask
         // 022, which is 0644.
         EXPECT_EQ(StatusOf(dir.File(std::string(250, 'n') + ".spr")).st_mode & 07777, 0644u);
     }},
    {"ModeKeptExactlyDespiteTheUmask", "ship.spr", [](const test::TempDir& dir) { OldFile(dir, "ship.spr", 0666); },
     false, "", [](const test::TempDir& dir) { EXPECT_EQ(StatusOf(dir.File("ship.spr")).st_mode & 07777, 0666u); }},
    {"SetUserIdDropped", "ship.spr", [](const test::TempDir& dir) { OldFile(dir, "ship.spr", 04755); }, false, "",
     [](const test::TempDir& dir) { EXPECT_EQ(StatusOf(dir.File("ship.spr")).st_mode & 07777, 0755u); }},
    // Only root can give a file away; anyone else sees the owner stay their own.
    {"OwnerKept", "ship.spr",
     [](const test::TempDir& dir) {
         OldFile(dir, "ship.spr", 0644);
         if (::geteuid() == 0) {
             ASSERT_EQ(::chown(dir.File("ship.spr").c_str(), OtherOwner, OtherOwner), 0);
         }
     },
     false, "",
     [](const test::TempDir& dir) {
         const struct stat status = StatusOf(dir.File("ship.spr"));
         // Without root the chown was skipped, so the expected owner is the user running the test;
         // the group is compared only where it was set.
         EXPECT_EQ(status.st_uid, ::geteuid() == 0 ? OtherOwner : ::geteuid());
         if (::geteuid() == 0) {
             EXPECT_EQ(status.st_gid, OtherOwner);
         }
     }},
    {"HardLinksKept", "ship.spr",
     [](const test::TempDir& dir) {
         OldFile(dir, "ship.spr", 0644);
         std::filesystem::create_hard_link(dir.File("ship.spr"), dir.File("other.spr"));
     },
     false, "",
     [](const test::TempDir& dir) {
         // A new file moved over ship.spr would leave other.spr with the old bytes. The equal
         // inode numbers show that both names still belong to one file, whose content was
         // rewritten in place.
         EXPECT_EQ(test::ReadFileBytes(dir.File("other.spr")), NewBytes);
         EXPECT_EQ(StatusOf(dir.File("ship.spr")).st_ino, StatusOf(dir.File("other.spr")).st_ino);
     }},
    {"InputItselfRefused", "ship.spr", [](const test::TempDir& dir) { OldFile(dir, "ship.spr", 0644); }, true,
     "is the input file itself; it would be destroyed",
     [](const test::TempDir& dir) { EXPECT_EQ(test::ReadFileBytes(dir.File("ship.spr")), OldBytes); }},
    {"InputThroughAHardLinkRefused", "ship.spr",
     [](const test::TempDir& dir) {
         OldFile(dir, "picture.png", 0644);
         std::filesystem::create_hard_link(dir.File("picture.png"), dir.File("ship.spr"));
     },
     true, "is the input file itself; it would be destroyed"},
    // Refused by looking, not by opening: opening a pipe would wait for a reader.
    {"PipeRefused", "ship.spr",
     [](const test::TempDir& dir) { ASSERT_EQ(::mkfifo(dir.File("ship.spr").c_str(), 0644), 0); }, false,
     "cannot create the file: not a regular file (a pipe, device or socket)",
     [](const test::TempDir& dir) { EXPECT_TRUE(std::filesystem::is_fifo(dir.File("ship.spr"))); }},
    {"DeviceRefused", "ship.spr",
     [](const test::TempDir& dir) { std::filesystem::create_symlink("/dev/null", dir.File("ship.spr")); }, false,
     "cannot create the file: not a regular file (a pipe, device or socket)",
     [](const test::TempDir&) { EXPECT_TRUE(std::filesystem::is_character_file("/dev/null")); }},
    {"FolderRefused", "ship.spr",
     [](const test::TempDir& dir) { std::filesystem::create_directory(dir.File("ship.spr")); }, false,
     "cannot create the file: is a folder"},
};

class OutputFileIn : public ::testing::TestWithParam<OddPlace> {};

TEST_P(OutputFileIn, OddPlace) {
    const OddPlace& place = GetParam();
    // Set before Prepare and the write, as the expected modes count on 022. Being declared before
    // dir, it is destroyed after it.
    const Umask umask(022);
    test::TempDir dir;
    place.Prepare(dir);
    const std::string path = dir.File(place.Output);
    // With the source given, so that a wrong match shows too.
    const std::string source = place.OutputIsSource ? path : dir.File("ship.png");
    try {
        WriteAndCommit(path, NewBytes, source);
        // A write that should have been refused arrives here with a non-empty Refusal and fails; a
        // refusal that was not expected fails below, where the whole message is compared.
        EXPECT_EQ(place.Refusal, "") << "written";
        EXPECT_EQ(test::ReadFileBytes(path), NewBytes);
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), path + ": " + place.Refusal);
    }
    place.Check(dir);
    EXPECT_FALSE(HasHiddenEntry(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Places, OutputFileIn, ::testing::ValuesIn(OddPlaces),
                         [](const auto& info) { return std::string(info.param.Name); });

// An interrupted command finds its own temporary files by its process ID, and only those.
TEST(OutputFile, RemoveTemporaryFilesOfTakesOnlyThatProcesssFiles) {
    test::TempDir dir;
    const std::string pid = std::to_string(::getpid());
    // With process ID 123 the first name holds 1231, which a search for names starting with
    // ".skarvo-123" would wrongly take. The third holds the right ID in another pattern.
    const std::vector<std::string> others{".skarvo-" + pid + "1-0123456789abcdef.tmp", "ship.spr",
                                          ".ship.spr." + pid + "-1.tmp"};
    for (const std::string& name : others) test::WriteFileBytes(dir.File(name), OldBytes);
    // Left uncommitted on purpose: its temporary file is the one extra entry that the removal by
    // process ID must find.
    OutputFile file(dir.File("ship.spr"));
    ASSERT_EQ(EntriesIn(dir.Path()), others.size() + 1);
    RemoveTemporaryFilesOf(::getpid(), dir.Path().string());
    EXPECT_EQ(EntriesIn(dir.Path()), others.size());
    for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
}

// Only regular files named exactly as a writer names them, whose process
// has ended; a process that lives keeps its files, also one that this
// process may not signal (init, for a user other than root).
TEST(OutputFile, RemoveOrphanedTemporaryFilesTakesOnlyFilesOfEndedProcesses) {
    test::TempDir dir;
    const pid_t child = ::fork();
    // _exit leaves without running the exit handlers or flushing the buffers that the child copied
    // from the test program.
    if (child == 0) ::_exit(0);
    int status = 0;
    // Until it is waited for, an ended child stays in the process table and its ID still counts as
    // in use. Afterwards the ID stands for an ended process, as long as the system does not hand
    // it out again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string ended = std::to_string(child);
    const std::string hex = "0123456789abcdef";
    struct Name {
        std::string Text;
        bool Removed;
    };
    // The names to keep differ from a real one in a single point. A lenient number parser would
    // accept the leading zero, the plus sign or the second hyphen; the hexadecimal part must be
    // exactly 16 lower-case digits, so 15, 17 and capitals fail. The number of twenty nines
    // overflows 64 bits and must not wrap round to some other process ID.
    const std::vector<Name> names{
        {".skarvo-" + ended + "-" + hex + ".tmp", true},
        {".skarvo-" + ended + "-" + std::string(16, 'f') + ".tmp", true},
        {".skarvo-" + std::to_string(::getpid()) + "-" + hex + ".tmp", false},
        {".skarvo-1-" + hex + ".tmp", false},
        {".skarvo-0" + ended + "-" + hex + ".tmp", false},
        {".skarvo-+" + ended + "-" + hex + ".tmp", false},
        {".skarvo--" + ended + "-" + hex + ".tmp", false},
        {".skarvo-" + ended + "-0123456789ABCDEF.tmp", false},
        {".skarvo-" + ended + "-" + hex.substr(1) + ".tmp", false},
        {".skarvo-" + ended + "-" + hex + "0.tmp", false},
        {".skarvo-" + ended + "-" + hex + ".tmp~", false},
        {".skarvo-" + ended + hex + ".tmp", false},
        {"skarvo-" + ended + "-" + hex + ".tmp", false},
        {".skarvo-" + ended + "x-" + hex + ".tmp", false},
        {".skarvo-99999999999999999999-" + hex + ".tmp", false},
        {"ship.spr", false},
        {".hidden", false},
    };
    for (const Name& name : names) test::WriteFileBytes(dir.File(name.Text), OldBytes);
    // Named as an orphan, but not a regular file: a folder, and a link whose file stays.
    const std::string folder = ".skarvo-" + ended + "-" + std::string(16, '1') + ".tmp";
    const std::string link = ".skarvo-" + ended + "-" + std::string(16, '2') + ".tmp";
    std::filesystem::create_directory(dir.File(folder));
    // The relative target resolves to the ship.spr in the same folder, a regular file, so a check
    // that follows links would take this entry for an orphan.
    std::filesystem::create_symlink("ship.spr", dir.File(link));

    RemoveOrphanedTemporaryFiles(dir.Path().string());
    for (const Name& name : names) EXPECT_EQ(std::filesystem::exists(dir.File(name.Text)), !name.Removed) << name.Text;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(folder)));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link)));
}

// The temporary files made through one TemporaryFiles go, wherever they
// lie: beside an output, or beside the file an output's link points to.
TEST(OutputFile, RemoveAllTakesTheTemporaryFilesOfEveryFolderUsed) {
    test::TempDir dir;
    test::TempDir elsewhere;
    test::WriteFileBytes(elsewhere.File("linked.spr"), OldBytes);
    std::filesystem::create_symlink(elsewhere.File("linked.spr"), dir.File("linked.spr"));
    // Declared before the outputs that hold its address, so that it is destroyed after them.
    TemporaryFiles temporaries;
    OutputFile plain(dir.File("plain.spr"), {}, &temporaries);
    OutputFile linked(dir.File("linked.spr"), {}, &temporaries);
    ASSERT_EQ(EntriesIn(dir.Path()), 2u);  // the link and plain.spr's temporary file
    // The temporary file lies beside the real linked.spr and not beside the link, so clearing the
    // output's own folder would miss it.
    ASSERT_EQ(EntriesIn(elsewhere.Path()), 2u);
    temporaries.RemoveAll();
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    EXPECT_EQ(EntriesIn(elsewhere.Path()), 1u);
    EXPECT_EQ(test::ReadFileBytes(dir.File("linked.spr")), OldBytes);
}

// Runs in a child process: the file size limit stands in for a full disk.
void WriteBeyondAFullDisk(const std::string& path) {
    // By default this signal ends the process at the size limit; ignored, it lets the write return
    // an error that can be reported.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The write of 5000 bytes gets past its start and fails at 1000. The hard limit is lowered
    // too, which an ordinary process cannot undo, so this must not run in the test process itself.
    limit.rlim_cur = limit.rlim_max = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed = false;
    try {
        WriteAndCommit(path, Bytes(5000, 7));
    } catch (const Error& error) {
        failed = std::string(error.what()).starts_with(path + ": cannot write");
    }
    // Status 0 means that the expected error came; a write that succeeded or gave another message
    // ends with 1.
    std::exit(failed ? 0 : 1);
}

// A write that fails half-way leaves the old file untouched and no temporary file behind.
TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoTrace) {
    test::TempDir dir;
    const std::string path = dir.File("ship.spr");
    test::WriteFileBytes(path, {9, 9});
    // The child works in the same folder, so the parent can check afterwards what the failed write
    // left there. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(WriteBeyondAFullDisk(path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::ReadFileBytes(path), (Bytes{9, 9}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace skarvo
