#pragma once
// The console table, then one line: the first benchmark's real time over the second's, against
// its target. Both run in the same process, so they see the same machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qzbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string numerator, std::string denominator, std::string label,
                  double target)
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
        auto numerator = m_times.find(m_numerator);
        auto denominator = m_times.find(m_denominator);
        if (numerator != m_times.end() && denominator != m_times.end() &&
            denominator->second > 0) {
            std::printf("%s: %.2f (target at most %.2f)\n", m_label.c_str(),
                        numerator->second / denominator->second, m_target);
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
