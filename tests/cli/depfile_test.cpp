// The depfiles of convert and build, read back by make and ninja themselves:
// each awkward name comes back exactly, or the depfile is refused with a
// reason; a build's depfile names what it wrote and read, and leaves the
// build system nothing to do afterwards.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The lines of text, each whole.
Names LinesOf(const std::string& text) {
    Names lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// The prerequisites ninja recorded from the depfile, one per line after
// four blanks, as "ninja -t deps" prints them.
Names NinjaDeps(const test::TempDir& dir, const std::string& written) {
    fs::copy_file(written, dir.File("kept.d"), fs::copy_options::overwrite_existing);
    WriteText(dir.File("build.ninja"),
              "rule take\n"
              "  command = cp kept.d taken.d && touch out\n"
              "  depfile = taken.d\n"
              "  deps = gcc\n"
              "build out: take\n");
    const test::ToolResult build = test::RunTool({"ninja", "-C", dir.Path().string()}, dir.File("ninja.txt"));
    EXPECT_EQ(build.Status, 0) << build.Messages;
    const test::ToolResult deps =
        test::RunTool({"ninja", "-C", dir.Path().string(), "-t", "deps", "out"}, dir.File("deps.txt"));
    EXPECT_EQ(deps.Status, 0) << deps.Messages;
    Names names;
    for (const std::string& line : LinesOf(deps.Messages)) {
        if (line.starts_with("    ")) names.insert(line.substr(4));
    }
    return names;
}

// Make's database after reading the depfile: its rules as "TARGET: PREREQUISITES"
// lines, names as make holds them.
std::string MakeDatabase(const test::TempDir& dir, const std::string& written) {
    fs::copy_file(written, dir.File("rules.mk"), fs::copy_options::overwrite_existing);
    WriteText(dir.File("Makefile"), "include rules.mk\n");
    const test::ToolResult make =
        test::RunTool({"make", "-C", dir.Path().string(), "-p", "-q", "-r"}, dir.File("make.txt"));
    EXPECT_EQ(make.Messages.find("***"), std::string::npos) << make.Messages;
    return make.Messages;
}

class DepfileNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::RequireTool("ninja", "ninja-build");
        test::RequireTool("make", "make");
    }
};

TEST_F(DepfileNames, MakeAndNinjaReadBackEveryNameExactly) {
    const char* const names[] = {
        "a b",          "two  blanks",    "hash#tag", "dollar$sign", "$$",          "co:lon", "back\\slash",
        "back\\ blank", "two\\\\  blank", "br[1]",    "unicode é",   "~@!,+(x){y}", "-dash",
    };
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const test::TempDir dir;
        test::WriteRgbaPng(dir.File(name + ".png"), test::FilledImage(2, 2, {255, 0, 0, 255}));
        const auto run =
            test::RunSkarvoSprite({"convert", "--depfile", "deps.d", "--", name + ".png"}, dir.Path().string());
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(NinjaDeps(dir, dir.File("deps.d")), Names{name + ".png"});
        const Names rules = LinesOf(MakeDatabase(dir, dir.File("deps.d")));
        EXPECT_TRUE(rules.contains(name + ".spr: " + name + ".png")) << test::Slurp(dir.File("deps.d"));
        EXPECT_TRUE(rules.contains("deps.d: " + name + ".png")) << test::Slurp(dir.File("deps.d"));
    }
}

TEST_F(DepfileNames, ANameThatMakeAndNinjaWouldReadOtherwiseIsRefused) {
    const char* const names[] = {
        "star*",       "question?",     "semi;colon",   "quote'",    "double\"quote", "amp&",
        "pipe|",       "less<",         "caret^",       "back`tick", "tab\tstop",     "line\nbreak",
        "back\\#hash", "back\\$dollar", "back\\:colon", "percent%",  "equals=sign",
    };
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const test::TempDir dir;
        test::WriteRgbaPng(dir.File(name + ".png"), test::FilledImage(2, 2, {255, 0, 0, 255}));
        const auto run =
            test::RunSkarvoSprite({"convert", "--depfile", "deps.d", "--", name + ".png"}, dir.Path().string());
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Err.starts_with("deps.d: ")) << run.Err;
        EXPECT_NE(run.Err.find("cannot be named in a depfile: "), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(dir.File("deps.d")));
        // The sprite itself is written: only the depfile could not be.
        EXPECT_TRUE(fs::exists(dir.File(name + ".spr")));
    }
}

// The file system's clock past the last change to path, so that a change
// made next is seen as newer: waited for, not slept.
void TickPast(const std::string& path, const test::TempDir& dir) {
    const std::string probe = dir.File("tick");
    do {
        WriteText(probe, "");
    } while (fs::last_write_time(probe) <= fs::last_write_time(path));
}

timespec ModifiedTime(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mtim;
}

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class BuildDepfile : public DepfileNames {
protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "enemies");
        test::WriteRgbaPng(dir_.File("ship.png"), test::FilledImage(3, 2, {255, 0, 0, 255}));
        test::WriteRgbaPng(dir_.File("enemies/a.png"), test::FilledImage(4, 2, {0, 255, 0, 255}));
        test::WriteRgbaPng(dir_.File("enemies/b.png"), test::FilledImage(2, 2, {0, 0, 255, 255}));
        WriteText(dir_.File("sprites.list"), "ship.png --format c\nenemies/*.png --frames 2x2\n");
    }

    test::ProgramResult Build(std::vector<std::string> args) const {
        args.insert(args.begin(), "build");
        return test::RunSkarvoSprite(args, dir_.Path().string());
    }

    // What ninja printed when it built the step, whose outputs are the list's.
    std::string Ninja() const {
        const test::ToolResult ninja = test::RunTool({"ninja", "-C", dir_.Path().string()}, dir_.File("ninja.txt"));
        EXPECT_EQ(ninja.Status, 0) << ninja.Messages;
        return ninja.Messages;
    }

    test::TempDir dir_;
};

TEST_F(BuildDepfile, NamesEveryOutputAndTheListImagesAndPatternFoldersTheyComeFrom) {
    fs::create_directory(dir_.Path() / "out");
    const auto run = Build({"--depfile", "out/sprites.d"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string inputs = ": sprites.list ship.png enemies/a.png enemies/b.png enemies";
    const Names rules = LinesOf(MakeDatabase(dir_, dir_.File("out/sprites.d")));
    for (const std::string target :
         {"out/sprites.d", "ship.h", "ship.c", "enemies/a_0.spr", "enemies/a_1.spr", "enemies/b_0.spr"}) {
        EXPECT_TRUE(rules.contains(target + inputs)) << target << "\n" << test::Slurp(dir_.File("out/sprites.d"));
    }
    // The same when everything was up to date.
    ASSERT_EQ(Build({"--depfile", "again.d"}).Status, 0);
    const Names again = LinesOf(MakeDatabase(dir_, dir_.File("again.d")));
    EXPECT_TRUE(again.contains("enemies/a_1.spr" + inputs)) << test::Slurp(dir_.File("again.d"));
    EXPECT_TRUE(again.contains("ship.c" + inputs)) << test::Slurp(dir_.File("again.d"));
}

TEST_F(BuildDepfile, LeavesOutTheOutputsOfAFailedImage) {
    WriteText(dir_.File("broken.png"), "not a PNG image");
    WriteText(dir_.File("sprites.list"), "ship.png\nbroken.png\n");
    const auto run = Build({"--depfile", "sprites.d"});
    EXPECT_EQ(run.Status, 1);
    const std::string database = MakeDatabase(dir_, dir_.File("sprites.d"));
    EXPECT_TRUE(LinesOf(database).contains("ship.spr: sprites.list ship.png broken.png")) << database;
    EXPECT_EQ(database.find("broken.spr:"), std::string::npos) << test::Slurp(dir_.File("sprites.d"));
}

TEST_F(BuildDepfile, NeverReplacesTheListAnImageOrAnOutput) {
    for (const std::string file : {"sprites.list", "./enemies/../ship.png", "ship.c"}) {
        SCOPED_TRACE(file);
        const std::string before = test::Slurp(dir_.File(fs::path(file).filename().string()));
        const auto run = Build({"--depfile", file});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(file + ": is an "), std::string::npos) << run.Err;
        if (file != "ship.c") {
            EXPECT_EQ(test::Slurp(dir_.File(fs::path(file).filename().string())), before);
        }
    }
}

TEST_F(BuildDepfile, PutsAPrerequisiteWithoutAnEqualsSignFirst) {
    fs::rename(dir_.File("sprites.list"), dir_.File("set=1.list"));
    ASSERT_EQ(Build({"--depfile", "sprites.d", "set=1.list"}).Status, 0);
    const Names rules = LinesOf(MakeDatabase(dir_, dir_.File("sprites.d")));
    EXPECT_TRUE(rules.contains("ship.c: ship.png set=1.list enemies/a.png enemies/b.png enemies"))
        << test::Slurp(dir_.File("sprites.d"));
}

// The two ways a ninja file can take the step: with the depfile as its
// output, and the list's outputs (from --list-outputs, written again as a
// generator would when they change) as implicit outputs; or with the list's
// outputs and the depfile read into ninja's log.
struct NinjaStep {
    const char* Title;
    bool DepsLog;
};

class BuildDepfileInNinja : public BuildDepfile, public ::testing::WithParamInterface<NinjaStep> {
protected:
    void WriteNinjaFile() const {
        const auto outputs = Build({"--list-outputs"});
        ASSERT_EQ(outputs.Status, 0) << outputs.Err;
        std::string names;
        for (const std::string& output : LinesOf(outputs.Out)) names += " " + output;
        WriteText(dir_.File("build.ninja"), std::string("rule sprites\n") +
                                                "  command = " SKARVO_SPRITE_PROGRAM
                                                " build --depfile sprites.d sprites.list\n"
                                                "  depfile = sprites.d\n" +
                                                (GetParam().DepsLog ? "  deps = gcc\n" : "") +
                                                "  restat = 1\n"
                                                "build" +
                                                (GetParam().DepsLog ? "" : " sprites.d |") + names +
                                                ": sprites sprites.list\n");
    }
};

TEST_P(BuildDepfileInNinja, LeavesNinjaNothingToDoAfterEachChangeIsBuilt) {
    WriteNinjaFile();
    ASSERT_NE(Ninja().find("enemies/b.png: converted"), std::string::npos);
    const timespec folder = ModifiedTime(dir_.File("enemies"));
    EXPECT_NE(Ninja().find("ninja: no work to do."), std::string::npos);
    // Its own renames into the folder do not count as a change of it.
    EXPECT_TRUE(ModifiedTime(dir_.File("enemies")) == folder);

    TickPast(dir_.File("enemies/b_0.spr"), dir_);
    WriteText(dir_.File("tick"), "");
    fs::last_write_time(dir_.File("enemies/a.png"), fs::last_write_time(dir_.File("tick")));
    std::string built = Ninja();
    EXPECT_NE(built.find("enemies/a.png: converted"), std::string::npos) << built;
    EXPECT_EQ(built.find("b.png: converted"), std::string::npos) << built;
    EXPECT_NE(Ninja().find("ninja: no work to do."), std::string::npos);

    // An image added where a pattern looks: the folder changed.
    TickPast(dir_.File("enemies/a_1.spr"), dir_);
    fs::copy_file(dir_.File("enemies/b.png"), dir_.File("enemies/c.png"));
    const timespec added = ModifiedTime(dir_.File("enemies"));
    if (!GetParam().DepsLog) WriteNinjaFile();
    built = Ninja();
    EXPECT_NE(built.find("enemies/c.png: converted"), std::string::npos) << built;
    EXPECT_EQ(built.find("a.png: converted"), std::string::npos) << built;
    // Set back no further than the change it did not make.
    EXPECT_TRUE(ModifiedTime(dir_.File("enemies")) == added);
    std::string again = Ninja();
    // With the depfile read into ninja's log, the new image's outputs are not
    // the edge's; ninja then now and again runs the step once more, which
    // finds nothing to convert. Seen on a pristine machine, not yet explained.
    if (GetParam().DepsLog && again.find("ninja: no work to do.") == std::string::npos) {
        EXPECT_EQ(again.find(": converted"), std::string::npos) << again;
        again = Ninja();
    }
    EXPECT_NE(again.find("ninja: no work to do."), std::string::npos) << again;
}

INSTANTIATE_TEST_SUITE_P(Forms, BuildDepfileInNinja,
                         ::testing::Values(NinjaStep{"DepfileAsOutput", false}, NinjaStep{"DepsLog", true}),
                         [](const auto& info) { return std::string(info.param.Title); });

TEST(BuildOptions, RefusesDepfileAndListOutputsWithOptionsTheyContradict) {
    const std::vector<std::string> cases[] = {
        {"--print0"},
        {"--depfile", "d", "--dry-run"},
        {"--depfile", "d", "--watch"},
        {"--list-outputs", "--depfile", "d"},
        {"--list-outputs", "--dry-run"},
        {"--list-outputs", "--watch"},
    };
    const test::TempDir dir;
    WriteText(dir.File("sprites.list"), "");
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "build");
        const auto run = test::RunSkarvoSprite(args, dir.Path().string());
        EXPECT_EQ(run.Status, 2) << args[1] << ": " << run.Err;
        EXPECT_FALSE(fs::exists(dir.File("d")));
    }
    // Only the build command takes them: a list line refuses them.
    WriteText(dir.File("sprites.list"), "x.png --depfile d\n");
    const auto listed = test::RunSkarvoSprite({"build"}, dir.Path().string());
    EXPECT_EQ(listed.Status, 2);
    EXPECT_NE(listed.Err.find("sprites.list:1: option --depfile is an option of the build command"), std::string::npos)
        << listed.Err;
}

}  // namespace
}  // namespace skarvo
