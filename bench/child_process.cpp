/*
 * Starts a program with posix_spawn, waits for it with wait4, and turns the clock readings and the
 * child's resource usage into a ProcessRun. PeakMemoryKiB builds on RunProcess by putting
 * /usr/bin/time in front of the command and reading back the file it writes. LoadAverage stands
 * apart and reads /proc/loadavg.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace skarvo::bench {
namespace {

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

}  // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // Marks the end of the list for posix_spawn; the other entries borrow argv's strings.
    args.push_back(nullptr);

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawn returns its error code instead of setting errno.
    if (const int error = ::posix_spawn(&child, args[0], actions.Get(), nullptr, args.data(), environ); error != 0) {
        throw std::runtime_error(argv[0] + ": cannot start: " + std::strerror(error));
    }
    int status = 0;
    rusage usage{};
    // wait4 also reports the usage of this one child; a signal that interrupts it only means
    // waiting again.
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error(argv[0] + ": lost the child process");
    }
    const auto end = std::chrono::steady_clock::now();

    ProcessRun run;
    run.Seconds = std::chrono::duration<double>(end - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

long PeakMemoryKiB(const std::vector<std::string>& argv) {
    const std::filesystem::path report =
        std::filesystem::temp_directory_path() / ("skarvo-peak-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
    timed.insert(timed.end(), argv.begin(), argv.end());
    const ProcessRun run = RunProcess(timed);
    long kib = -1;
    std::ifstream(report) >> kib;
    std::filesystem::remove(report);
    // GNU time passes on the command's exit status and writes a line about a failure before the
    // figure, so kib counts only after status 0.
    return run.ExitStatus == 0 ? kib : -1;
}

double LoadAverage() {
    std::ifstream file("/proc/loadavg");
    // Stays -1 where the file cannot be opened.
    double load = -1;
    file >> load;
    return load;
}

}  // namespace skarvo::bench
