/*
 * Starts the skarvo-sprite program in three ways for the command-line tests: through a shell,
 * through fork and exec under limits, and through posix_spawn without waiting. The first two send
 * its output to files in a temporary folder and read them once the child has ended, so no pipe can
 * fill up and block it. In the limited run the child reports a failed setup step over a
 * close-on-exec pipe, which the parent reads before it reaps the child.
 */
#include "tests/cli/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/file_descriptor.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace skarvo::test {
namespace {

// Within single quotes the shell takes every character as it is but the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr uid_t Nobody = 65534;

// The step of setting up the child that failed, and its errno.
struct SetupFailure {
    // The order counts: RunSkarvoSpriteUnder takes the range from FileLimit to LimitHolds as the
    // system's refusals, which skip a test instead of failing it.
    enum Step : int { Output, Folder, FileLimit, ProcessLimit, User, LimitHolds, Run } What;
    int Error;
};

[[noreturn]] void FailSetup(int report, SetupFailure::Step step, int error) {
    const SetupFailure failure{step, error};
    // _exit rather than exit, so that the child neither flushes stdio buffers copied from the
    // parent nor runs its exit handlers.
    if (::write(report, &failure, sizeof failure) < 0) ::_exit(126);
    ::_exit(127);
}

// Between fork and exec: only calls that are safe while another thread of
// the parent may hold a lock.
[[noreturn]] void SetUpChild(const ProgramSetup& setup, int out, int err, int report, char* const* argv,
                             char* const* envp) {
    // The signal mask outlives exec, so signals blocked in the test runner would stay blocked in
    // the program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // As in a terminal, whatever the test runner ignores: the program's
    // signal cleanup then wants its thread.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    // The copies that dup2 makes are not close-on-exec, so they reach the program while the
    // descriptors they came from are closed.
    if (setup.Output == StandardOutputTo::Closed ? ::close(STDOUT_FILENO) != 0 : ::dup2(out, STDOUT_FILENO) < 0) {
        FailSetup(report, SetupFailure::Output, errno);
    }
    if (::dup2(err, STDERR_FILENO) < 0) FailSetup(report, SetupFailure::Output, errno);
    if (::chdir(setup.Folder.c_str()) != 0) FailSetup(report, SetupFailure::Folder, errno);
    if (setup.FileBytes) {
        const rlimit limit{*setup.FileBytes, *setup.FileBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) FailSetup(report, SetupFailure::FileLimit, errno);
    }
    if (setup.Processes) {
        // One process at first, to prove that the limit holds; the hard
        // limit already the one asked for, which the user may then raise to.
        const rlimit one{1, *setup.Processes};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0) FailSetup(report, SetupFailure::ProcessLimit, errno);
        // The user goes last: once setuid has given up root, setgroups and setgid would be
        // refused.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            FailSetup(report, SetupFailure::User, errno);
        }
        // This process already fills the limit of 1, so fork must fail with EAGAIN. If it succeeds
        // the limit is not enforced here, which is reported with error 0 because no call failed;
        // Describe then leaves out the errno text.
        const pid_t probe = ::fork();
        if (probe == 0) ::_exit(0);
        if (probe > 0) {
            ::waitpid(probe, nullptr, 0);
            FailSetup(report, SetupFailure::LimitHolds, 0);
        }
        if (errno != EAGAIN) FailSetup(report, SetupFailure::LimitHolds, errno);
        const rlimit asked{*setup.Processes, *setup.Processes};
        if (::setrlimit(RLIMIT_NPROC, &asked) != 0) FailSetup(report, SetupFailure::ProcessLimit, errno);
    }
    ::execve(argv[0], argv, envp);
    FailSetup(report, SetupFailure::Run, errno);
}

std::string Describe(const SetupFailure& failure) {
    const std::string reason = failure.Error != 0 ? std::string(": ") + std::strerror(failure.Error) : "";
    switch (failure.What) {
        case SetupFailure::Output: return "cannot redirect the output" + reason;
        case SetupFailure::Folder: return "cannot enter the folder" + reason;
        case SetupFailure::FileLimit: return "cannot set a file-size limit" + reason;
        case SetupFailure::ProcessLimit: return "cannot set a process limit" + reason;
        case SetupFailure::User: return "cannot become the user nobody, whom a process limit holds" + reason;
        case SetupFailure::LimitHolds: return "a process limit of 1 does not hold here" + reason;
        case SetupFailure::Run: return "cannot run the program" + reason;
    }
    return "unknown failure";
}

// Processes of nobody started by other tests would count against the limit:
// the test processes that ctest runs side by side take turns.
class ProcessLimitTurn {
public:
    // Waits until no other process holds the lock, which lasts as long as the open file does.
    // Close-on-exec keeps the program from inheriting it. If the file cannot be opened, the test
    // goes on without a turn.
    ProcessLimitTurn() : lock_(::open("/tmp/skarvo-sprite-process-limit.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (lock_.IsOpen()) ::flock(lock_.Get(), LOCK_EX);
    }

private:
    FileDescriptor lock_;
};

}  // namespace

ProgramResult RunSkarvoSprite(const std::vector<std::string>& args, const std::string& folder) {
    TempDir capture;
    std::string command = "cd " + Quote(folder) + " && " + Quote(SKARVO_SPRITE_PROGRAM);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(capture.File("out")) + " 2>" + Quote(capture.File("err"));
    const int raw = std::system(command.c_str());
    // The shell may itself exit with 128 + N for a program killed by signal N, or have been
    // replaced by the program and die of the signal. Both give the same number: SIGTERM, 15,
    // becomes 143.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, Slurp(capture.File("out")), Slurp(capture.File("err"))};
}

SetUpRun RunSkarvoSpriteUnder(const ProgramSetup& setup, const std::vector<std::string>& args) {
#if defined(__SANITIZE_THREAD__)
    if (setup.Processes) {
        SetUpRun run;
        run.Unavailable = "ThreadSanitizer's own threads do not fit under a process limit";
        return run;
    }
#endif
    std::string program = SKARVO_SPRITE_PROGRAM;
    const bool asNobody = setup.Processes && ::geteuid() == 0;
    if (asNobody) {
        // A copy that nobody can reach wherever the build lies.
        namespace fs = std::filesystem;
        program = (fs::path(setup.Folder) / "skarvo-sprite").string();
        fs::copy_file(SKARVO_SPRITE_PROGRAM, program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }
    std::vector<std::string> elements = {program};
    elements.insert(elements.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings themselves, so elements must not change until the child
    // has called exec. All of this is built before the fork, since the child must not allocate
    // memory.
    for (std::string& element : elements) argv.push_back(element.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
    variables.insert(variables.end(), setup.Environment.begin(), setup.Environment.end());
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer's check at the end needs a thread of its own; a library
    // preloaded comes before AddressSanitizer's. The last setting of an option counts.
    std::string addressOptions;
    if (setup.Processes) addressOptions += ":detect_leaks=0";
    if (std::ranges::any_of(setup.Environment,
                            [](const std::string& variable) { return variable.starts_with("LD_PRELOAD="); })) {
        addressOptions += ":verify_asan_link_order=0";
    }
    if (!addressOptions.empty()) {
        std::erase_if(variables, [](const std::string& variable) { return variable.starts_with("ASAN_OPTIONS="); });
        const char* options = std::getenv("ASAN_OPTIONS");
        // Replaces the entries erased above, as two of one name would leave it open which counts.
        // An inherited abort_on_error=1 under a process limit becomes
        // abort_on_error=1:detect_leaks=0.
        variables.push_back("ASAN_OPTIONS=" + std::string(options != nullptr ? options : "") + addressOptions);
    }
#endif
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    TempDir capture;
    // Opened before the child may become nobody, who could not open root's files of mode 0600 but
    // can go on writing through a descriptor already open. Writes to /dev/full fail as on a full
    // disk.
    const FileDescriptor out(setup.Output == StandardOutputTo::FullDevice
                                 ? ::open("/dev/full", O_WRONLY | O_CLOEXEC)
                                 : ::open(capture.File("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const FileDescriptor err(::open(capture.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    int report[2];
    if (!out.IsOpen() || !err.IsOpen() || ::pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot prepare the child: " << std::strerror(errno);
        return {};
    }
    const FileDescriptor reportRead(report[0]);
    FileDescriptor reportWrite(report[1]);
    std::optional<ProcessLimitTurn> turn;
    if (asNobody) turn.emplace();
    const pid_t child = ::fork();
    if (child == 0) SetUpChild(setup, out.Get(), err.Get(), report[1], argv.data(), envp.data());
    // While the parent holds a write end of its own, the read below would never see the end of the
    // pipe.
    reportWrite.Close();
    SetupFailure failure{};
    ssize_t got = 0;
    // Blocks until the child's setup is decided: a successful exec closes the pipe and gives 0
    // bytes, a failed step gives a whole SetupFailure.
    while ((got = ::read(reportRead.Get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    int raw = 0;
    // Reaps the child after a failed setup too. Without the check on child, a failed fork would
    // make this waitpid(-1), which waits for any child.
    while (child > 0 && ::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    SetUpRun run;
    if (child < 0 || got == sizeof failure) {
        const std::string what = child < 0 ? "cannot start a child process" : Describe(failure);
        // The system's refusal of a limit skips the test; any other failure is the test's own.
        const bool limits = got == sizeof failure && failure.What >= SetupFailure::FileLimit &&
                            failure.What <= SetupFailure::LimitHolds;
        if (!limits) ADD_FAILURE() << what;
        run.Unavailable = what;
        return run;
    }
    run.Result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (setup.Output == StandardOutputTo::Captured) run.Result.Out = Slurp(capture.File("out"));
    run.Result.Err = Slurp(capture.File("err"));
    return run;
}

RunningProgram::RunningProgram(const std::vector<std::string>& args, const Place& place) {
    std::vector<std::string> elements{SKARVO_SPRITE_PROGRAM};
    elements.insert(elements.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& element : elements) argv.push_back(element.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so relative Out and Err names are looked up
    // inside Folder.
    if (!place.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, place.Folder.c_str());
    const auto sendTo = [&](int fd, const std::string& file) {
        if (file.empty()) {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
    };
    sendTo(STDOUT_FILENO, place.Out);
    // With no Err named, standard error stays the test's own.
    if (!place.Err.empty()) sendTo(STDERR_FILENO, place.Err);
    const int failure = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A failed posix_spawn leaves the pid unspecified; -1 makes Started() false and the destructor
    // do nothing.
    if (failure != 0) pid_ = -1;
}

RunningProgram::~RunningProgram() {
    // pid_ is -1 after a failed start or once the child is reaped, and kill with -1 would signal
    // every process this user may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::optional<int> RunningProgram::Ended() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    // The system may now give the id to another process, so it is forgotten before the destructor
    // could kill that one. The status can be had only this once.
    pid_ = -1;
    return status;
}

// Blocks until the end and returns the raw wait status, to be taken apart with WIFSIGNALED and the
// like, unlike the 128 + N in ProgramResult.
int RunningProgram::WaitForEnd() {
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return status;
}

}  // namespace skarvo::test
