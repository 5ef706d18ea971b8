/*
 * Runs pairs of programs, reduces their timings to medians and prints each ratio against its
 * limit. RunRound yields one pair of runs, the caller collects them in two Series, and
 * MedianRatios pairs these by position before PrintRatio judges the wall-clock figure. Nothing is
 * kept between calls.
 */
#include "bench/ratio_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace skarvo::bench {

// Takes a copy because it sorts. An even count averages the middle two, so 3, 1, 2, 10 gives 2.5;
// no values give NaN.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return NAN;
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Ratios MedianRatios(const Series& ours, const Series& baseline, double scale) {
    std::vector<double> wall, cpu;
    // Round i of one side belongs to round i of the other, so both series must be filled together;
    // a surplus is ignored.
    for (std::size_t i = 0; i < ours.Wall.size() && i < baseline.Wall.size(); ++i) {
        wall.push_back(ours.Wall[i] / baseline.Wall[i] * scale);
        cpu.push_back(ours.Cpu[i] / baseline.Cpu[i] * scale);
    }
    return {Median(wall), Median(cpu)};
}

ProcessRun RunChecked(const std::vector<std::string>& argv) {
    const ProcessRun run = RunProcess(argv);
    if (run.ExitStatus != 0) {
        throw std::runtime_error(argv[0] + " failed with status " + std::to_string(run.ExitStatus));
    }
    return run;
}

RoundRuns RunRound(int round, const std::vector<std::string>& ours, const std::vector<std::string>& baseline) {
    RoundRuns runs;
    // A warm-up round of -1 leaves a remainder of -1, so the baseline goes first.
    if (round % 2 == 0) {
        runs.Ours = RunChecked(ours);
        runs.Baseline = RunChecked(baseline);
    } else {
        runs.Baseline = RunChecked(baseline);
        runs.Ours = RunChecked(ours);
    }
    return runs;
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}

void PrintHeading() {
    std::printf("%-62s %12s %12s %7s %9s  %-7s %s\n", "target", "ours", "baseline", "ratio", "cpu ratio", "limit",
                "result");
}

bool PrintRatio(const std::string& target, const std::string& ours, const std::string& baseline, Ratios ratios,
                double limit) {
    // A NaN ratio compares false and is reported as missed.
    const bool met = ratios.Wall <= limit;
    char cpu[16] = "-";
    if (!std::isnan(ratios.Cpu)) std::snprintf(cpu, sizeof cpu, "%.3f", ratios.Cpu);
    std::printf("%-62s %12s %12s %7.3f %9s  <= %-4.2f %s\n", target.c_str(), ours.c_str(), baseline.c_str(),
                ratios.Wall, cpu, limit, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

void ReadRatioOptions(int argc, char** argv, const char* usage, int& runs,
                      std::initializer_list<std::pair<std::string_view, std::string*>> values) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool known = false;
        if (i + 1 < argc && arg == "--runs") {
            // Text that is not a number reads as 0 and is raised to 1.
            runs = std::max(1, std::atoi(argv[++i]));
            known = true;
        }
        for (const auto& [name, value] : values) {
            if (!known && i + 1 < argc && arg == name) {
                *value = argv[++i];
                known = true;
            }
        }
        // An option without its value, last on the line, also ends up here.
        if (!known) {
            std::cerr << usage;
            std::exit(arg == "--help" ? 0 : 2);
        }
    }
}

}  // namespace skarvo::bench
