#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace skarvo::test {

struct ProgramResult {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs skarvo-sprite with the arguments, in the given folder, and collects its exit status and output.
ProgramResult RunSkarvoSprite(const std::vector<std::string>& args, const std::string& folder = ".");

// Where the program's standard output goes.
enum class StandardOutputTo { Captured, FullDevice, Closed };

// How a child process is set up for the program, as a user's shell might.
struct ProgramSetup {
    std::string Folder = ".";
    StandardOutputTo Output = StandardOutputTo::Captured;
    // RLIMIT_NPROC: the threads and processes the user may have. Root is not
    // held to it, so the program then runs as nobody, from a copy in Folder,
    // which everyone must be able to write.
    std::optional<rlim_t> Processes;
    // RLIMIT_FSIZE: the largest file the program may write, in bytes.
    std::optional<rlim_t> FileBytes;
    // NAME=VALUE settings added to the environment.
    std::vector<std::string> Environment;
};

struct SetUpRun {
    // Why this system cannot set the program up so; empty when it ran.
    std::string Unavailable;
    ProgramResult Result{-1, {}, {}};
};

// Runs skarvo-sprite with the arguments under the setup.
SetUpRun RunSkarvoSpriteUnder(const ProgramSetup& setup, const std::vector<std::string>& args);

// skarvo-sprite started without waiting for it, in Folder, its standard
// output and error going to the files named (nowhere when empty), with
// SIGINT, SIGTERM and SIGHUP at their default action whatever the test runner
// ignores. Killed and reaped if the test leaves early.
class RunningProgram {
public:
    struct Place {
        std::string Folder;
        std::string Out;
        std::string Err;
    };
    explicit RunningProgram(const std::vector<std::string>& args, const Place& place = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The wait status once it has ended, or nothing yet.
    std::optional<int> Ended();
    int WaitForEnd();

private:
    pid_t pid_ = -1;
};

}  // namespace skarvo::test
