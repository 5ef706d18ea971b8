/*
 * Runs the program with its standard output sent to a full device or closed, and compares the exit
 * status and error text. The first test gives it commands that print and expects status 1 with the
 * system's reason. The second gives it commands that print nothing and expects status 0 in the
 * same two setups, so a bad output counts only once something is written to it. Each test works in
 * a temporary folder of its own, handed over as the setup's folder, so the bare file names in the
 * arguments mean files there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/cli/sprite_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

using test::RunSkarvoSpriteUnder;
using test::StandardOutputTo;

// Regression: output lost to a full disk or a closed descriptor ended with
// exit status 0.
TEST(StandardOutput, WhatCannotBeWrittenIsAWriteErrorWithExitStatus1) {
    const test::TempDir dir;
    test::WriteFileBytes(dir.File("ship.spr"), test::AlphaSpriteFile);
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"--version"},
        {"convert", "--help"},
        {"info", "--help"},
        {"decode", "--help"},
        {"thumbnail", "-h"},
        {"info", "ship.spr", "ship.spr"},
        {"info", "--json", "ship.spr"},
    };
    const struct {
        StandardOutputTo Output;
        const char* Reason;
    } outputs[] = {{StandardOutputTo::FullDevice, "No space left on device"},
                   {StandardOutputTo::Closed, "Bad file descriptor"}};
    for (const auto& output : outputs) {
        for (const auto& args : commands) {
            SCOPED_TRACE(::testing::PrintToString(args) + " to " + output.Reason);
            test::ProgramSetup setup;
            setup.Folder = dir.Path();
            setup.Output = output.Output;
            const test::SetUpRun run = RunSkarvoSpriteUnder(setup, args);
            // Ends the test here if the setup could not be had, before a status and message that
            // say nothing about writing are compared.
            ASSERT_EQ(run.Unavailable, "");
            EXPECT_EQ(run.Result.Status, 1);
            EXPECT_EQ(run.Result.Err, "skarvo-sprite: write error: " + std::string(output.Reason) + "\n");
        }
    }
}

TEST(StandardOutput, ACommandThatPrintsNothingNeedsNone) {
    const test::TempDir dir;
    test::WriteRgbaPng(dir.File("ship.png"), test::MakeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
    for (const StandardOutputTo output : {StandardOutputTo::FullDevice, StandardOutputTo::Closed}) {
        // The order matters: convert writes the ship.spr that the other two read. In the second
        // round ship.spr.png is already there from the first, and decode is given --force in both.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"convert", "ship.png"},
                                                     {"decode", "--force", "ship.spr"},
                                                     {"thumbnail", "ship.spr", "thumb.png"}}) {
            SCOPED_TRACE(::testing::PrintToString(args));
            test::ProgramSetup setup;
            setup.Folder = dir.Path();
            setup.Output = output;
            const test::SetUpRun run = RunSkarvoSpriteUnder(setup, args);
            EXPECT_EQ(run.Result.Status, 0) << run.Result.Err;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(dir.File("ship.spr.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("thumb.png")));
}

}  // namespace
}  // namespace skarvo
