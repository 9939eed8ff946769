#pragma once
// The console reporter of the benchmarks that compare two ways of doing one thing: after the
// usual table, one line with the first benchmark's real time as a multiple of the second's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qzbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // label introduces the ratio on its line ("layer / direct GL"); target is its bound.
    RatioReporter(std::string numerator, std::string denominator, std::string label, double target)
        : m_numerator(std::move(numerator)), m_denominator(std::move(denominator)),
          m_label(std::move(label)), m_target(target) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto top = m_times.find(m_numerator);
        auto bottom = m_times.find(m_denominator);
        if (top != m_times.end() && bottom != m_times.end() && bottom->second > 0) {
            std::printf("%s: %.2f (target at most %.2f)\n", m_label.c_str(),
                        top->second / bottom->second, m_target);
        }
    }

private:
    std::string m_numerator;
    std::string m_denominator;
    std::string m_label;
    double m_target;
    std::map<std::string, double> m_times;
};

} // namespace qzbench
