// skarvo-sprite build, run as a user runs it: which images each build
// converts after a change, that its outputs are convert's, and how it fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/file_descriptor.h"
#include "tests/cli/run_program.h"
#include "tests/support/loop_mount.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;
using test::RunSkarvoSprite;

// The stream is a temporary, closed at the end of this statement, so a program started next reads
// the whole text. A file that exists is replaced, not added to.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives an empty string where the file cannot be opened. ABuildKilledMidwayKeepsWhatItFinished
// counts on that: it polls the state file before the build has created it.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The images named at the start of each line before ": ".
Names ImagesOf(const std::string& lines) {
    // A set, so the order of the lines is lost and a name reported twice counts once. Tests that
    // care about order compare the whole output instead.
    Names images;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // Only the first ": " ends the name: "enemies/e1.png: enemies/e1.asm is missing" gives
        // enemies/e1.png. A line without one, such as "all 4 sprites are up to date", names no
        // image, so an idle build gives the empty set.
        if (const std::size_t colon = line.find(": "); colon != std::string::npos) images.insert(line.substr(0, colon));
    }
    return images;
}

// Every file under the folder, with its bytes, by path relative to it.
std::map<std::string, std::vector<uint8_t>> FilesUnder(const fs::path& folder) {
    // Comparing two of these maps with == checks names and bytes at once, hidden files such as the
    // state file included. Modification times and empty folders are not part of it.
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test::ReadFileBytes(entry.path());
    }
    return files;
}

// The second defaults line replaces the first, so title.png has mode 64 without the bitmask. The
// tests edit this text by searching for pieces of it, such as "--x-origin 7" or "--mode 64\n"; a
// change here must keep those pieces or change the searches too.
constexpr const char* List =
    "--mode 16 --mask bitmask\n"
    "pointer.png --x-origin 7\n"
    "enemies/*.png --format asm\n"
    "--mode 64\n"
    "title.png --no-rle\n";

class BuildCommand : public ::testing::Test {
protected:
    // Leaves exactly five files, the list and four images, which is the 5u that several tests
    // compare with to show that nothing was written.
    void SetUp() override {
        // The folder is emptied first because EachChangeRebuildsExactlyTheOutputsItAffects calls
        // SetUp again for each case, with the outputs and state of the case before still there.
        for (const auto& entry : fs::directory_iterator(dir_.Path())) fs::remove_all(entry.path());
        fs::create_directory(dir_.Path() / "enemies");
        test::WriteRgbaPng(dir_.File("pointer.png"), test::FilledImage(3, 2, {255, 0, 0, 255}));
        test::WriteRgbaPng(dir_.File("enemies/e1.png"), test::FilledImage(4, 4, {0, 255, 0, 255}));
        test::WriteRgbaPng(dir_.File("enemies/e2.png"), test::FilledImage(4, 4, {0, 0, 255, 128}));
        test::WriteRgbaPng(dir_.File("title.png"), test::FilledImage(5, 1, {9, 9, 9, 255}));
        WriteText(dir_.File("sprites.list"), List);
    }

    // Runs inside the test folder, so sprites.list is found without being named and the printed
    // paths have no folder in front. The arguments follow the word "build".
    test::ProgramResult Build(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), "build");
        return RunSkarvoSprite(args, dir_.Path().string());
    }

    // Sets the file's modification time `seconds` away from the image's.
    void Age(const std::string& file, const std::string& image, int seconds) const {
        // A negative number makes the file older than the image: -10 puts title.spr ten seconds
        // before title.png.
        fs::last_write_time(dir_.File(file), fs::last_write_time(dir_.File(image)) + std::chrono::seconds(seconds));
    }

    // As touch does: the time now.
    void Touch(const std::string& file) const {
        // The bytes stay as they were, so a rebuild after this is due to the time alone.
        fs::last_write_time(dir_.File(file), fs::file_time_type::clock::now());
    }

    std::string Dir() const { return dir_.Path().string(); }

    // Changes a file's bytes in place and sets its modification time back, as
    // a tool that keeps times would.
    void Rewrite(const std::string& file, const std::function<void(std::vector<uint8_t>&)>& change) const {
        // Writing the file moves its time, so the old time is read before the write and set again
        // as the last step.
        const auto time = fs::last_write_time(dir_.File(file));
        std::vector<uint8_t> bytes = test::ReadFileBytes(dir_.File(file));
        change(bytes);
        test::WriteFileBytes(dir_.File(file), bytes);
        fs::last_write_time(dir_.File(file), time);
    }

    void EditList(const std::string& from, const std::string& to) const {
        std::string text = ReadText(dir_.File("sprites.list"));
        const std::size_t at = text.find(from);
        // A failed ASSERT leaves only this function, not the test that called it; the test is
        // marked as failed and goes on with the list unedited.
        ASSERT_NE(at, std::string::npos) << from;
        // Only the first occurrence is replaced, so the text searched for has to be specific
        // enough to hit the intended line.
        WriteText(dir_.File("sprites.list"), text.replace(at, from.size(), to));
    }

    test::TempDir dir_;
};

const Names All = {"pointer.png", "enemies/e1.png", "enemies/e2.png", "title.png"};

// Each case builds from scratch, makes one change, then asks three things: that a dry run
// foretells the expected set, that the real build converts that same set, and that a further build
// has nothing left to do.
TEST_F(BuildCommand, EachChangeRebuildsExactlyTheOutputsItAffects) {
    struct Case {
        const char* Title;
        std::function<void()> Change;
        Names Rebuilt;
        // Given to the dry run and to the second build but not to the third, so that after --force
        // a plain build must still find everything up to date.
        std::vector<std::string> Args = {};
    };
    // An empty expected set means that the change must cause no conversion at all, as with a state
    // file whose last line stops in the middle.
    const Case cases[] = {
        {"nothing", [] {}, {}},
        {"an image touched", [this] { Touch("title.png"); }, {"title.png"}},
        {"an image rewritten under its old time",
         [this] {
             // The new picture is 6 pixels wide instead of 3, but its old time is put back, so the
             // time alone cannot show the change.
             const auto time = fs::last_write_time(dir_.File("pointer.png"));
             test::WriteRgbaPng(dir_.File("pointer.png"), test::FilledImage(6, 2, {255, 0, 0, 255}));
             fs::last_write_time(dir_.File("pointer.png"), time);
         },
         {"pointer.png"}},
        {"an entry's settings", [this] { EditList("--x-origin 7", "--x-origin 6"); }, {"pointer.png"}},
        {"an entry's dither", [this] { EditList("--x-origin 7", "--x-origin 7 --dither ordered"); }, {"pointer.png"}},
        {"a pattern's settings",
         [this] { EditList("--format asm", "--format c"); },
         {"enemies/e1.png", "enemies/e2.png"}},
        {"the first defaults line",
         [this] { EditList("--mode 16 --mask bitmask", "--mode 32"); },
         {"pointer.png", "enemies/e1.png", "enemies/e2.png"}},
        {"the second defaults line", [this] { EditList("--mode 64\n", "--mode 32\n"); }, {"title.png"}},
        {"the same settings spelt otherwise",
         [this] {
             // The added comment moves title.png to a later line, and the options are joined with
             // "=" or state values that change nothing. The build must compare what the settings
             // mean, not how or where they are written.
             EditList("--mode 64\n", "# the title\n--mask=alpha --mode=64 --y-origin 0\n");
             // Here the option comes before the name, its value is quoted and the path starts with
             // "./"; it is still pointer.png with an x origin of 7.
             EditList("pointer.png --x-origin 7", "--x-origin '7' ./pointer.png");
         },
         {}},
        {"an output deleted", [this] { fs::remove(dir_.File("enemies/e2.asm")); }, {"enemies/e2.png"}},
        {"an output older than its image", [this] { Age("title.spr", "title.png", -10); }, {"title.png"}},
        {"a new image for a pattern",
         [this] {
             test::WriteRgbaPng(dir_.File("enemies/e3.png"), test::FilledImage(2, 2, {1, 2, 3, 255}));
         },
         {"enemies/e3.png"}},
        {"an output replaced by convert with other options",
         [this] {
             // Writes pointer.spr in mode 64 where the list asks for mode 16 with a bitmask. The
             // image and the list are unchanged, so only the output can show that it is no longer
             // the build's own.
             ASSERT_EQ(RunSkarvoSprite({"convert", "--mode", "64", "pointer.png"}, Dir()).Status, 0);
         },
         {"pointer.png"}},
        {"an output rewritten in place under its old size and time",
         [this] { Rewrite("title.spr", [](std::vector<uint8_t>& bytes) { bytes.back() ^= 1; }); },
         {"title.png"}},
        {"an output cut short under its old time",
         [this] { Rewrite("enemies/e1.asm", [](std::vector<uint8_t>& bytes) { bytes.clear(); }); },
         {"enemies/e1.png"}},
        {"an image replaced by another of the same size and time",
         [this] {
             // The replacement is written under another name and renamed over pointer.png, then
             // given the old time. Name, size and modification time all match the old image; only
             // the colour, green for red, differs.
             const auto time = fs::last_write_time(dir_.File("pointer.png"));
             const auto size = fs::file_size(dir_.File("pointer.png"));
             test::WriteRgbaPng(dir_.File("new.png"), test::FilledImage(3, 2, {0, 255, 0, 255}));
             // Guards the case itself: if the two PNG files differed in length, the size would
             // give the change away and the case would prove less than its title says.
             ASSERT_EQ(fs::file_size(dir_.File("new.png")), size);
             fs::rename(dir_.File("new.png"), dir_.File("pointer.png"));
             fs::last_write_time(dir_.File("pointer.png"), time);
         },
         {"pointer.png"}},
        {"a build whose state was not saved",
         [this] {
             // Keeps the state of the mode 64 build, lets a mode 32 build overwrite title.spr,
             // then puts list and state back. The state now matches the list but not the file on
             // disk, and the build has to notice.
             const std::string state = ReadText(dir_.File(".sprites.list.state"));
             EditList("--mode 64\n", "--mode 32\n");
             ASSERT_EQ(Build().Status, 0);
             EditList("--mode 32\n", "--mode 64\n");
             WriteText(dir_.File(".sprites.list.state"), state);
         },
         {"title.png"}},
        {"another list writing the same sprite",
         [this] {
             // Both lists write title.spr, this one in mode 16 and sprites.list in mode 64. The
             // next build of sprites.list has to convert title.png again to get its own output
             // back.
             WriteText(dir_.File("other.list"), "title.png --mode 16\n");
             ASSERT_EQ(Build({"other.list"}).Status, 0);
         },
         {"title.png"}},
        {"a last line cut short",
         [this] { std::ofstream(dir_.File(".sprites.list.state"), std::ios::app) << "image title.png 1 cle"; },
         {}},
        {"the state file deleted", [this] { fs::remove(dir_.File(".sprites.list.state")); }, All},
        {"--force", [] {}, All, {"--force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // The test framework calls SetUp once per test, not once per case. Without this call the
        // edits and outputs of one case would carry over into the next.
        SetUp();
        const auto first = Build();
        ASSERT_EQ(first.Status, 0) << first.Err;
        // The starting point must be a full build; otherwise an image converted later could be
        // left over from this one rather than caused by the change.
        ASSERT_EQ(ImagesOf(first.Out), All) << first.Out;
        c.Change();

        // The dry run comes between the change and the real build. If it recorded anything, the
        // build after it would convert too little and the comparison below would fail.
        std::vector<std::string> dryRun = c.Args;
        dryRun.push_back("--dry-run");
        const auto planned = Build(dryRun);
        EXPECT_EQ(planned.Status, 0) << planned.Err;
        // A dry run prints "title.png: image changed" where a build prints "title.png: converted";
        // ImagesOf reads the name from both.
        EXPECT_EQ(ImagesOf(planned.Out), c.Rebuilt) << planned.Out;

        std::vector<std::string> args = c.Args;
        args.push_back("-j1");
        const auto second = Build(args);
        EXPECT_EQ(second.Status, 0) << second.Err;
        EXPECT_EQ(ImagesOf(second.Out), c.Rebuilt) << second.Out;
        if (c.Rebuilt.empty()) {
            // The cases that expect no conversion leave the list at four images, so the count in
            // the message is fixed.
            EXPECT_EQ(second.Out, "all 4 sprites are up to date\n");
        }

        const auto third = Build();
        EXPECT_EQ(third.Status, 0) << third.Err;
        // Looks for ": converted" rather than for the whole message, because the number of sprites
        // differs between cases: with enemies/e3.png there are five.
        EXPECT_EQ(third.Out.find(": converted"), std::string::npos) << third.Out;
    }
}

TEST_F(BuildCommand, DryRunSaysWhyAndWritesNothing) {
    const auto first = Build({"--dry-run"});
    EXPECT_EQ(first.Status, 0) << first.Err;
    // The lines follow the order of the list, with the matches of a pattern sorted by name in the
    // place of its entry.
    EXPECT_EQ(first.Out,
              "pointer.png: not converted before\nenemies/e1.png: not converted before\n"
              "enemies/e2.png: not converted before\ntitle.png: not converted before\n");
    // A state file would make six, an output more.
    EXPECT_EQ(FilesUnder(dir_.Path()).size(), 5u);

    ASSERT_EQ(Build().Status, 0);
    // Three images get three different reasons. enemies/e2.png is left alone and must not appear
    // in the output at all.
    EditList("--x-origin 7", "--x-origin 8");
    Touch("title.png");
    fs::remove(dir_.File("enemies/e1.asm"));
    // Taken after the edits and just before the dry run, so that any difference found below is the
    // dry run's doing.
    const auto before = FilesUnder(dir_.Path());
    const auto planned = Build({"--dry-run"});
    EXPECT_EQ(planned.Out,
              "pointer.png: settings changed\nenemies/e1.png: enemies/e1.asm is missing\ntitle.png: image changed\n");
    EXPECT_EQ(FilesUnder(dir_.Path()), before);
}

TEST_F(BuildCommand, AFailingImageIsReportedAndTriedAgainNextTime) {
    test::WriteFileBytes(dir_.File("enemies/broken.png"), {0x89, 'P', 'N', 'G'});
    const auto first = Build({"-j2"});
    EXPECT_EQ(first.Status, 1);
    EXPECT_NE(first.Err.find("enemies/broken.png: "), std::string::npos) << first.Err;
    // One bad image does not stop the others: all four are converted, although the build ends with
    // status 1.
    EXPECT_EQ(ImagesOf(first.Out), All);

    const auto second = Build();
    EXPECT_EQ(second.Status, 1);
    // The four good images are up to date and are not touched again; only the failed one is tried.
    // No "up to date" line is printed while an image still fails.
    EXPECT_EQ(ImagesOf(second.Err), Names{"enemies/broken.png"}) << second.Err;
    EXPECT_EQ(second.Out, "");

    fs::remove(dir_.File("enemies/broken.png"));
    const auto third = Build();
    EXPECT_EQ(third.Status, 0) << third.Err;
    EXPECT_EQ(third.Out, "all 4 sprites are up to date\n");
}

TEST_F(BuildCommand, AnErrorInTheListConvertsNothing) {
    const std::pair<const char*, const char*> lists[] = {
        {"a.png\n\n# x\npointer.png --mdoe 16\n", "sprites.list:4: unknown option --mdoe\n"},
        {"pointer.png\nenemies/*.bmp\n", "sprites.list:2: enemies/*.bmp matches no file\n"},
        {"pointer.png\n--mode 16\ntitle.png\n./pointer.png --no-rle\n",
         "sprites.list:4: pointer.png is named on line 1 as well\n"},
        {"title.png -j 4\n", "sprites.list:1: option -j is an option of the build command, not of a list line\n"},
    };
    for (const auto& [list, message] : lists) {
        WriteText(dir_.File("sprites.list"), list);
        const auto result = Build();
        EXPECT_EQ(result.Status, 2) << list;
        EXPECT_EQ(result.Err, message);
        EXPECT_EQ(FilesUnder(dir_.Path()).size(), 5u) << list;
    }
    const auto missing = Build({"other.list"});
    EXPECT_EQ(missing.Status, 2);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the wording of the reason open.
    EXPECT_EQ(missing.Err.rfind("other.list: ", 0), 0u) << missing.Err;
}

TEST_F(BuildCommand, UsageErrors) {
    // Two lists, two options that exclude each other, a job count of zero, and a conversion option
    // that belongs in the list. The first element spells out its type so that the loop can deduce
    // the type of the others.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a.list", "b.list"}, {"--dry-run", "--watch"}, {"-j", "0"}, {"--mode", "16"}}) {
        const auto result = Build(args);
        EXPECT_EQ(result.Status, 2) << args.front();
        EXPECT_NE(result.Err.find("skarvo-sprite build: "), std::string::npos) << result.Err;
        EXPECT_EQ(FilesUnder(dir_.Path()).size(), 5u);
    }
}

TEST_F(BuildCommand, PathsAreRelativeToTheListsFolder) {
    fs::create_directories(dir_.Path() / "game" / "art");
    test::WriteRgbaPng(dir_.File("game/art/ship.png"), test::FilledImage(2, 2, {1, 2, 3, 255}));
    WriteText(dir_.File("game/sprites.list"), "art/ship.png --format c\n");
    const auto first = Build({"game/sprites.list"});
    EXPECT_EQ(first.Status, 0) << first.Err;
    // Messages name the image as seen from the folder the command runs in, while the state checked
    // below names it as seen from the list's folder.
    EXPECT_EQ(first.Out, "game/art/ship.png: converted\n");
    EXPECT_TRUE(fs::exists(dir_.File("game/art/ship.c")));
    EXPECT_TRUE(fs::exists(dir_.File("game/art/ship.h")));
    // Since the state holds paths relative to the list, the build started inside game finds the
    // same records and has nothing to convert.
    const std::string state = ReadText(dir_.File("game/.sprites.list.state"));
    EXPECT_NE(state.find("\nimage art/ship.png "), std::string::npos) << state;
    EXPECT_NE(state.find(" art/ship.c "), std::string::npos) << state;
    EXPECT_NE(state.find(" art/ship.h "), std::string::npos) << state;
    // The same list from its own folder is up to date.
    const auto second = RunSkarvoSprite({"build"}, dir_.File("game"));
    EXPECT_EQ(second.Out, "the 1 sprite is up to date\n");
}

TEST_F(BuildCommand, ASecondBuildOfTheListStopsWithAMessage) {
    ASSERT_EQ(Build().Status, 0);
    // Leaves one image to convert, so that the blocked build has work it must refuse and the last
    // build can show that the work was still waiting.
    EditList("--x-origin 7", "--x-origin 6");
    const auto before = FilesUnder(dir_.Path());
    {
        // As a build still running would hold it.
        const FileDescriptor state(::open(dir_.File(".sprites.list.state").c_str(), O_RDWR | O_CLOEXEC));
        // The lock belongs to this open of the file, so the build's own open of it conflicts even
        // though the test started the build. It ends with the descriptor at the closing brace.
        ASSERT_EQ(::flock(state.Get(), LOCK_EX), 0);
        const auto blocked = Build();
        EXPECT_EQ(blocked.Status, 1);
        EXPECT_EQ(blocked.Err, ".sprites.list.state: another build of this list is running and holds this file\n");
        EXPECT_EQ(blocked.Out, "");
        EXPECT_EQ(FilesUnder(dir_.Path()), before);
    }
    EXPECT_EQ(Build().Out, "pointer.png: converted\n");
}

TEST_F(BuildCommand, AStateBeyondItsBoundIsDiscardedWithOneLine) {
    ASSERT_EQ(Build().Status, 0);
    const std::string state = dir_.File(".sprites.list.state");
    // Sparse: costs the test nothing to write.
    fs::resize_file(state, (std::uintmax_t{64} << 20) + 1);
    const auto result = Build();
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, ".sprites.list.state: larger than 64 MiB: discarded, every image is converted\n");
    EXPECT_EQ(ImagesOf(result.Out), All);
    // The oversized file is replaced by a fresh state instead of being added to, and the build
    // after it can use that state.
    EXPECT_LT(fs::file_size(state), 4096u);
    EXPECT_EQ(Build().Out, "all 4 sprites are up to date\n");
}

TEST_F(BuildCommand, TheStateFileIsNeverWrittenThroughALink) {
    WriteText(dir_.File("precious.txt"), "keep me\n");
    // The link is relative to its own folder, so it leads to precious.txt. The build must put a
    // real file in its place and leave the target's bytes alone.
    fs::create_symlink("precious.txt", dir_.File(".sprites.list.state"));
    const auto first = Build();
    EXPECT_EQ(first.Status, 0) << first.Err;
    EXPECT_EQ(ReadText(dir_.File("precious.txt")), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(dir_.File(".sprites.list.state")));
    EXPECT_EQ(Build().Out, "all 4 sprites are up to date\n");
}

// Each image's record is in the state file as soon as it is converted: a
// build killed at any moment converts again only what it had not finished.
TEST_F(BuildCommand, ABuildKilledMidwayKeepsWhatItFinished) {
    fs::create_directory(dir_.Path() / "many");
    Names all;
    // A hundred images worked off one at a time give the kill a good chance to land in the middle.
    // Starting at 1000 keeps the names equally long, from many/1000.png to many/1099.png, and free
    // of spaces, which the reading of the state below needs.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "many/" + std::to_string(1000 + i) + ".png";
        test::WriteRgbaPng(dir_.File(name), test::FilledImage(64, 64, {static_cast<uint8_t>(i), 0, 0, 255}));
        all.insert(name);
    }
    WriteText(dir_.File("sprites.list"), "many/*.png --mode 16\n");
    const std::string statePath = dir_.File(".sprites.list.state");
    {
        test::RunningProgram build({"build", "-j1"}, {Dir(), {}, {}});
        ASSERT_TRUE(build.Started());
        // A build that never writes a record and never ends fails the test after a minute instead
        // of hanging it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool ended = false;
        // The newline in front makes sure that a record line is found. Once one is seen, the
        // right-hand side is not evaluated, so ended is true only if the build ended before any
        // record was read.
        while (ReadText(statePath).find("\nimage ") == std::string::npos && !(ended = build.Ended().has_value())) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Once it has ended, its process ID is no longer its own.
        if (!ended) {
            ::kill(build.Pid(), SIGKILL);
            // The killed process must be gone before its state is read and the next build starts;
            // until then it could still hold the lock on the state file.
            build.WaitForEnd();
        }
    }
    Names recorded;
    std::istringstream lines(ReadText(statePath));
    for (std::string line; std::getline(lines, line);) {
        // "image " takes 6 characters and the name runs to the next space: in "image many/1003.png
        // 1" that space is at 19, so 13 characters are taken, many/1003.png.
        if (line.starts_with("image ")) recorded.insert(line.substr(6, line.find(' ', 6) - 6));
    }
    // Without a record the two checks below would hold for a build that simply started over.
    EXPECT_FALSE(recorded.empty());
    const auto next = Build();
    EXPECT_EQ(next.Status, 0) << next.Err;
    const Names converted = ImagesOf(next.Out);
    Names both = recorded;
    both.insert(converted.begin(), converted.end());
    // Together the two sets must cover every image, and the loop below shows that they do not
    // overlap: nothing is lost and nothing recorded is converted twice.
    EXPECT_EQ(both, all);
    for (const std::string& image : recorded) EXPECT_FALSE(converted.contains(image)) << image;
}

// On a file system that keeps whole seconds, an image saved again within the
// second of its conversion keeps its size and times: only its content tells.
TEST(BuildOnCoarseTimes, AnImageSavedRightAfterABuildIsConvertedAgain) {
    // Inodes of 128 bytes have no room for fractions of a second, so this file system keeps its
    // times in whole seconds.
    const test::LoopMount disk({"mkfs.ext2", "-I", "128"}, {}, 8);
    // Where no such disk can be mounted the test is skipped, not failed.
    if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
    const std::string folder = disk.Folder();
    WriteText(disk.File("sprites.list"), "pointer.png --mode 64\n");
    test::WriteRgbaPng(disk.File("pointer.png"), test::FilledImage(3, 2, {255, 0, 0, 255}));
    ASSERT_EQ(RunSkarvoSprite({"build"}, folder).Out, "pointer.png: converted\n");
    const auto time = fs::last_write_time(disk.File("pointer.png"));
    const auto size = fs::file_size(disk.File("pointer.png"));
    test::WriteRgbaPng(disk.File("pointer.png"), test::FilledImage(3, 2, {0, 255, 0, 255}));
    // The test says something only if the red and the green image have files of equal length; size
    // and time then both look unchanged.
    ASSERT_EQ(fs::file_size(disk.File("pointer.png")), size);
    fs::last_write_time(disk.File("pointer.png"), time);

    const auto second = RunSkarvoSprite({"build"}, folder);
    EXPECT_EQ(second.Out, "pointer.png: converted\n") << second.Err;
    // Read before convert runs, because convert writes to the same pointer.spr; read later, the
    // file would be compared with itself.
    const std::vector<uint8_t> built = test::ReadFileBytes(disk.File("pointer.spr"));
    // The same bytes as converting the image as it is now.
    ASSERT_EQ(RunSkarvoSprite({"convert", "--mode", "64", "pointer.png"}, folder).Status, 0);
    EXPECT_EQ(test::ReadFileBytes(disk.File("pointer.spr")), built);
}

// A process ID that no process has: a child's, once it has ended and been reaped.
pid_t EndedProcessId() {
    const pid_t child = ::fork();
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // copied from the test process.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Reaping by waitpid is what frees the number; it stays unused until the system gives it to a
    // new process.
    return child;
}

// A build killed outright leaves its temporary files behind. The next build
// takes them away from the folders it writes to, and leaves everything else:
// the files of a process that lives, other hidden files, a folder.
TEST_F(BuildCommand, RemovesTheTemporaryFilesOfProcessesThatEnded) {
    const std::string ended = ".skarvo-" + std::to_string(EndedProcessId()) + "-";
    // The test's own process ID, which is certain to be alive while the build runs.
    const std::string living = ".skarvo-" + std::to_string(::getpid()) + "-";
    // One in each folder the list writes to: beside pointer.spr and title.spr, and in enemies.
    const std::vector<std::string> orphans = {ended + "0123456789abcdef.tmp",
                                              "enemies/" + ended + "fedcba9876543210.tmp"};
    // The last name is an orphan's, but in a folder that no entry of the list writes to, so the
    // build has no business there.
    const std::vector<std::string> kept = {living + "0123456789abcdef.tmp",
                                           "enemies/" + living + "fedcba9876543210.tmp", ".hidden",
                                           "elsewhere/" + ended + "0123456789abcdef.tmp"};
    fs::create_directory(dir_.File("elsewhere"));
    for (const auto& names : {orphans, kept}) {
        for (const std::string& name : names) WriteText(dir_.File(name), "half a sprite");
    }
    // Has an orphan's name but is a folder, which the build must not remove.
    fs::create_directory(dir_.File(ended + "1111111111111111.tmp"));

    // A dry run comes first and must leave even the orphans in place.
    EXPECT_EQ(Build({"--dry-run"}).Status, 0);
    for (const std::string& name : orphans) EXPECT_TRUE(fs::exists(dir_.File(name))) << name << " after --dry-run";
    const auto built = Build();
    EXPECT_EQ(built.Status, 0) << built.Err;
    for (const std::string& name : orphans) EXPECT_FALSE(fs::exists(dir_.File(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir_.File(name))) << name;
    EXPECT_TRUE(fs::is_directory(dir_.File(ended + "1111111111111111.tmp")));
}

// Build's outputs are convert's, byte for byte, for every option.
TEST(BuildOutputs, AreConvertsWithTheSameOptions) {
    // Values with spaces, signs, "$" and "%" have to pass through the quoting of a list line
    // unchanged. None contains a single quote, because the line below wraps each option in single
    // quotes without escaping.
    const std::vector<std::vector<std::string>> optionSets = {
        {},
        {"--mode", "16", "--mask", "bitmask"},
        {"--mode", "64", "--mask", "solid", "--no-rle"},
        {"--mode", "16", "--x-origin", "3", "--y-origin", "not a number"},
        {"--shadow", "--x-origin", "-1", "--y-origin", "-1"},
        {"--format", "asm", "--name", "Hero", "--x-origin", "$10", "--y-origin", "%11"},
        {"--format", "c", "--mode", "64"},
        {"--format", "c", "--underscore", "--name", "2d ship"},
        {"--underscore", "--mask", "bitmask"},
        {"--frames", "4x4"},
        {"--frames", "4x4", "--skip-empty", "--underscore"},
        {"--frames", "8x4", "--format", "asm", "--skip-empty", "--shadow"},
        {"--frames", "4x8", "--format", "c", "--mode", "16"},
    };
    // 8 x 8, its top left 4 x 4 frame fully transparent, the rest in colours.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Gives --skip-empty something to drop: of the four 4x4 frames the first is empty,
            // while both 8x4 frames hold some colour. The other pixels have an alpha from 64 to
            // 176, so none is fully transparent or fully opaque.
            const bool empty = x < 4 && y < 4;
            pixels.insert(pixels.end(), {static_cast<uint8_t>(x * 32), static_cast<uint8_t>(y * 32), 128,
                                         static_cast<uint8_t>(empty ? 0 : 64 + x * 16)});
        }
    }
    const RgbaImage image = test::MakeImage(8, 8, pixels);
    for (const std::vector<std::string>& options : optionSets) {
        std::string line = "'my ship.png'";
        for (const std::string& option : options) line += " '" + option + "'";
        SCOPED_TRACE(line);
        // Two folders, so that both commands write files of the same names and the folders can be
        // compared as a whole.
        const test::TempDir built;
        const test::TempDir converted;
        test::WriteRgbaPng(built.File("my ship.png"), image);
        test::WriteRgbaPng(converted.File("my ship.png"), image);
        WriteText(built.File("sprites.list"), line + "\n");
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("my ship.png");
        ASSERT_EQ(RunSkarvoSprite(args, converted.Path().string()).Status, 0);
        const auto result = RunSkarvoSprite({"build"}, built.Path().string());
        ASSERT_EQ(result.Status, 0) << result.Err;
        auto files = FilesUnder(built.Path());
        // The list and the state exist only on the build's side. The image stays in, being the
        // same in both folders.
        files.erase("sprites.list");
        files.erase(".sprites.list.state");
        EXPECT_EQ(files, FilesUnder(converted.Path()));
        // The image itself is one file, so more than one means that there was an output; without
        // this check two folders without any output would pass.
        EXPECT_GT(files.size(), 1u);
    }
}

}  // namespace
}  // namespace skarvo
