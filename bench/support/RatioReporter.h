#pragma once
// The console reporter of the benchmarks that compare ways of doing one thing: after the
// usual table, one line per ratio with one benchmark's real time as a multiple of another's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qzbench {

struct Ratio {
    std::string numerator;
    std::string denominator;
    // Introduces the ratio on its line ("layer / direct GL").
    std::string label;
    // Its bound.
    double target = 0.0;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}
    RatioReporter(std::string numerator, std::string denominator, std::string label, double target)
        : RatioReporter(std::vector<Ratio>{
              {std::move(numerator), std::move(denominator), std::move(label), target}}) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : m_ratios) {
            auto top = m_times.find(ratio.numerator);
            auto bottom = m_times.find(ratio.denominator);
            if (top != m_times.end() && bottom != m_times.end() && bottom->second > 0) {
                std::printf("%s: %.2f (target at most %.2f)\n", ratio.label.c_str(),
                            top->second / bottom->second, ratio.target);
            }
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};

} // namespace qzbench
