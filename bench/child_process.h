#pragma once

#include <string>
#include <vector>

namespace skarvo::bench {

// One finished run of another program.
struct ProcessRun {
    double Seconds = 0;     // wall time from start to exit
    double CpuSeconds = 0;  // user and system time of the child
    int ExitStatus = -1;    // -1 when it did not exit normally
};

// Runs argv[0] (a path) with the arguments, its standard output discarded,
// and waits for it. Throws when it cannot be started.
ProcessRun RunProcess(const std::vector<std::string>& argv);

// The peak resident memory in KiB of one run of the program, or -1 when the
// run failed. Measured through /usr/bin/time: a child started from a process
// as large as a benchmark would inherit that process's peak.
long PeakMemoryKiB(const std::vector<std::string>& argv);

// The one-minute load average, for the record next to timings.
double LoadAverage();

}  // namespace skarvo::bench
