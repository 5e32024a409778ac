#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Console output as usual, plus each measured figure as a ratio to its floor from the same run:
// absolute times on shared machines are noise, ratios are what we compare.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Ratio
    {
        std::string measured;
        std::string floor;
        std::string label;
        double target; // 0: printed for comparison only
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions, the median stands for the benchmark: one slow run on a busy machine
        // moves it least.
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !m_hasMedian.count(run.run_name.str()))
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
                m_hasMedian.insert(run.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one line per ratio; returns how many missed their target.
    int printRatios(const std::vector<Ratio> &ratios) const
    {
        int missed = 0;
        for (const Ratio &ratio : ratios) {
            const auto measured = m_times.find(ratio.measured);
            const auto floor = m_times.find(ratio.floor);
            if (measured == m_times.end() || floor == m_times.end() || floor->second <= 0)
                continue;
            const double value = measured->second / floor->second;
            if (ratio.target <= 0) {
                std::printf("RATIO %-60s %7.2f  (for comparison)\n", ratio.label.c_str(), value);
                continue;
            }
            const bool met = value <= ratio.target;
            missed += met ? 0 : 1;
            std::printf("RATIO %-60s %7.2f  (target <= %.1f%s)\n", ratio.label.c_str(), value,
                        ratio.target, met ? "" : ", MISSED");
        }
        return missed;
    }

private:
    std::map<std::string, double> m_times;
    std::set<std::string> m_hasMedian;
};
