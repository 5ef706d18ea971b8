#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/child_process.h"

// Ratios of two measurements taken round by round in one run, so that the
// load of a shared machine falls on both sides alike; the figures are medians.
namespace skarvo::bench {

// The timings of one side of a comparison.
struct Series {
    std::vector<double> Wall;
    std::vector<double> Cpu;
    void Add(double wall, double cpu) {
        Wall.push_back(wall);
        Cpu.push_back(cpu);
    }
    void Add(const ProcessRun& run) { Add(run.Seconds, run.CpuSeconds); }
};

double Median(std::vector<double> values);

// The medians of the per-round ratios ours / baseline times scale, wall and processor time.
struct Ratios {
    double Wall = 0;
    double Cpu = 0;
};
Ratios MedianRatios(const Series& ours, const Series& baseline, double scale = 1);

// Runs the program, which must succeed; throws otherwise.
ProcessRun RunChecked(const std::vector<std::string>& argv);

// One round of a comparison of two programs. A run leaves behind what the
// next one inherits: memory it freed, which a virtual machine may meanwhile
// have given back to its host and must clear again, and files that the next
// run replaces. So the two sides take turns to go first: ours in even rounds,
// the baseline in odd ones.
struct RoundRuns {
    ProcessRun Ours;
    ProcessRun Baseline;
};
RoundRuns RunRound(int round, const std::vector<std::string>& ours, const std::vector<std::string>& baseline);

std::string Milliseconds(double seconds);

// One line of the report; returns whether the target is met.
bool PrintRatio(const std::string& target, const std::string& ours, const std::string& baseline, Ratios ratios,
                double limit);
void PrintHeading();

// Reads "--runs N" into runs and each named option's value into its string;
// prints usage and exits on --help (0) or anything else (2).
void ReadRatioOptions(int argc, char** argv, const char* usage, int& runs,
                      std::initializer_list<std::pair<std::string_view, std::string*>> values);

}  // namespace skarvo::bench
