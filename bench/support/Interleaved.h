#pragma once
// The start of the benchmarks that compare paths whose single runs vary more than the paths
// differ: interleaved repetitions reported as aggregates by default; flags given on the
// command line come after and win.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qzbench {

// False when a flag was not understood (it has been reported).
inline bool InitializeInterleaved(int argc, char** argv, int repetitions) {
    std::string count = "--benchmark_repetitions=" + std::to_string(repetitions);
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args = {argv[0], count.data(), interleaving, aggregates};
    args.insert(args.end(), argv + 1, argv + argc);
    int size = static_cast<int>(args.size());
    benchmark::Initialize(&size, args.data());
    return !benchmark::ReportUnrecognizedArguments(size, args.data());
}

// Every benchmark on the offscreen video driver, interleaved as above, reported through
// `reporter`.
inline int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter,
                         int repetitions = 9) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!InitializeInterleaved(argc, argv, repetitions)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace qzbench
