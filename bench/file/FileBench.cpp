// LZSS against zlib on archive-like content, and content loads from an archive against a
// loose file. Run by hand; the summary after the table gives decode speed as a multiple of
// inflate's (the target is at least 1.0) and archive loads as a multiple of loose ones (at
// most 1.5).

#include "bench/file/ArchiveBench.h"
#include "bench/file/BenchContent.h"
#include "engine/file/LZSS.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Packed {
    Bytes lzss;
    Bytes zlib;
};

// Packs the content once with both methods, so the decoders work from streams of the same input.
// Callers fetch it outside their timed loops, since the first call does the compressing.
const Packed& GetPacked() {
    static const Packed packed = [] {
        const Bytes& data = qzbench::GetContent().all;
        Packed p;
        auto lzss = std::make_unique<CLZSS>();
        unsigned char* out = nullptr;
        std::uint32_t size = 0;
        if (!lzss->Encode(data.data(), &out, static_cast<std::uint32_t>(data.size()), &size,
                          true)) {
            throw std::runtime_error("the content does not compress with LZSS");
        }
        p.lzss.assign(out, out + size);
        // Encode hands over an array that the caller owns; it is copied into the vector and freed
        // here.
        delete[] out;
        // compressBound gives the worst-case size. compress2 then overwrites zsize with the length
        // really used, and the second resize trims the buffer to it.
        uLongf zsize = compressBound(data.size());
        p.zlib.resize(zsize);
        if (compress2(p.zlib.data(), &zsize, data.data(), data.size(), 6) != Z_OK) {
            throw std::runtime_error("compress2 failed");
        }
        p.zlib.resize(zsize);
        return p;
    }();
    return packed;
}

// Attaches the same three sizes to each codec benchmark. When only encoders are run, this is where
// GetPacked first does its work, after their loops have ended.
void Sizes(benchmark::State& state) {
    const Packed& p = GetPacked();
    state.counters["input"] = static_cast<double>(qzbench::GetContent().all.size());
    state.counters["lzss"] = static_cast<double>(p.lzss.size());
    state.counters["zlib6"] = static_cast<double>(p.zlib.size());
}

void BM_LzssDecode(benchmark::State& state) {
    const Bytes& data = qzbench::GetContent().all;
    const Packed& p = GetPacked();
    // Exactly the unpacked length, and zeroed at the start, so a decode that writes nothing fails
    // the comparison below.
    Bytes out(data.size());
    CLZSS lzss;
    for (auto _ : state) {
        // Decode takes the address of the pointer, so it is set afresh for each iteration.
        unsigned char* dst = out.data();
        bool ok = lzss.Decode(p.lzss.data(), static_cast<std::uint32_t>(p.lzss.size()), &dst,
                              static_cast<std::uint32_t>(out.size()), false);
        benchmark::DoNotOptimize(ok);
        // Makes the compiler treat the decoded bytes as used, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Checked once after the loop, so the comparison is not timed. SummaryReporter ignores a run
    // marked as failed, and its rate then prints as 0.
    if (out != data) {
        state.SkipWithError("LZSS decode gave other bytes");
    }
    // Counts unpacked bytes, as BM_ZlibInflate does, so the two rates can be divided directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    Sizes(state);
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const Bytes& data = qzbench::GetContent().all;
    const Packed& p = GetPacked();
    Bytes out(data.size());
    for (auto _ : state) {
        // size is the room available on the way in and the length written on the way out, so it
        // has to be reset every time.
        uLongf size = out.size();
        int rc = uncompress(out.data(), &size, p.zlib.data(), p.zlib.size());
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    if (out != data) {
        state.SkipWithError("inflate gave other bytes");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    Sizes(state);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_LzssEncode(benchmark::State& state) {
    const Bytes& data = qzbench::GetContent().all;
    auto lzss = std::make_unique<CLZSS>();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        std::uint32_t size = 0;
        bool ok =
            lzss->Encode(data.data(), &out, static_cast<std::uint32_t>(data.size()), &size, true);
        benchmark::DoNotOptimize(ok);
        // Encode allocates on each call, so freeing belongs inside the loop, and both are part of
        // the measured time. If no array was handed back, deleting null does nothing.
        delete[] out;
    }
    // Bytes of output: the unpacked content the stream stands for.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    Sizes(state);
}
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflate(benchmark::State& state) {
    const Bytes& data = qzbench::GetContent().all;
    Bytes out(compressBound(data.size()));
    for (auto _ : state) {
        uLongf size = out.size();
        // Level 6, the same as in GetPacked, so the speed and the printed size belong to the same
        // setting.
        int rc = compress2(out.data(), &size, data.data(), data.size(), 6);
        benchmark::DoNotOptimize(rc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    Sizes(state);
}
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);

// The console table, then the decode ratio.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Leaves out failed runs and aggregates such as the mean or median. With repetitions,
            // the last single run replaces the earlier ones.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            // The accumulated time is the total in seconds over all iterations: 0.5 s over 1,000
            // iterations is 500,000 ns each. Starting from it keeps the result independent of the
            // unit a benchmark displays.
            m_nanoseconds[run.benchmark_name()] =
                run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            // This counter comes from SetBytesProcessed and is already a rate by now.
            // BM_ArchiveMount does not set it and so gets no entry.
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) {
                m_rates[run.benchmark_name()] = it->second.value;
            }
        }
    }

    void Summary() const {
        auto rate = [&](const char* name) {
            auto it = m_rates.find(name);
            // Megabytes of 1,000,000 bytes, or 0 for a benchmark with no recorded rate.
            return it == m_rates.end() ? 0.0 : it->second / 1e6;
        };
        const Packed& p = GetPacked();
        const double input = static_cast<double>(qzbench::GetContent().all.size());
        std::printf("\ncontent %.0f bytes; LZSS %zu bytes (%.1f%%), zlib level 6 %zu bytes "
                    "(%.1f%%)\n",
                    input, p.lzss.size(), 100.0 * static_cast<double>(p.lzss.size()) / input,
                    p.zlib.size(), 100.0 * static_cast<double>(p.zlib.size()) / input);
        std::printf("decode: LZSS %.1f MB/s, inflate %.1f MB/s\n", rate("BM_LzssDecode"),
                    rate("BM_ZlibInflate"));
        // Guards the division when inflate was filtered out or failed.
        if (rate("BM_ZlibInflate") > 0) {
            std::printf("LZSS decode / inflate: %.2f (target: at least 1.0)\n",
                        rate("BM_LzssDecode") / rate("BM_ZlibInflate"));
        }
        std::printf("encode: LZSS %.1f MB/s, deflate level 6 %.1f MB/s\n", rate("BM_LzssEncode"),
                    rate("BM_ZlibDeflate"));
        qzbench::PrintArchiveSummary(m_nanoseconds);
    }

private:
    std::map<std::string, double> m_rates;
    std::map<std::string, double> m_nanoseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is a mistake, and the
    // run stops before any work.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, because the reporter's maps are filled while the benchmarks report.
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
