// The sound engine's cost: process CPU seconds per second of audio (rt_fraction), FAudio
// mixing on SDL's dummy driver, which plays in real time. Each case plays for a 0.5 s warm-up
// before it is measured. Targets: BM_HeaviestMix at most 0.10; BM_Stream16Voices at most
// 1.5 times BM_VorbisDecode16, vorbisfile alone decoding the same 16 streams (the ratio
// counter compares the two within one run).

#include "engine/file/AppFolder.h"
#include "engine/sound/QZXAudio2.h"
#include "platform/xaudio2/Backend.h"
#include "tools/sound/SoundWriter.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZXAudio2::SourceVoice;
using QZXAudio2::StreamingSourceVoice;

constexpr int kRate = 44100;
constexpr int kStreamSeconds = 12;
constexpr int kStreamFiles = 4;

// Covers all threads of the process, so mixing done on the engine's own threads counts even while
// the measuring thread sleeps.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Covers the calling thread alone, which keeps the engine's background work out of the vorbisfile
// figure.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Music-like content: a few drifting partials and some noise, so the encoder spends bits the
// way it does on real music and the decoder works as hard.
std::vector<std::int16_t> MusicLike(int seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(seconds) * kRate * 2);
    // Seeds 1 to 4 give 220, 330, 110 and 220 Hz: the first and last stream files share a pitch
    // and differ in their noise.
    const double base = 110.0 * (1 + seed % 3);
    for (int i = 0; i < seconds * kRate; ++i) {
        double t = static_cast<double>(i) / kRate;
        double x = 0.0;
        for (int k = 1; k <= 6; ++k) {
            // Partial k has amplitude 1/(k+1), about 1.59 in sum. After the 0.3 and 0.05 weights
            // below, a sample stays under 0.53, so the clamp does not cut in.
            x += std::sin(2.0 * M_PI * base * k * (1.0 + 0.01 * std::sin(t * k)) * t) / (k + 1);
        }
        for (int c = 0; c < 2; ++c) {
            // Both channels carry the same tone, but each draws its own noise, so left and right
            // are not identical.
            double y = 0.3 * x + 0.05 * noise(random);
            samples.push_back(
                static_cast<std::int16_t>(std::lround(std::clamp(y, -1.0, 1.0) * 32000)));
        }
    }
    return samples;
}

// The content, written once into a temporary game folder.
class Content {
public:
    Content() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qzbench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        // Path and Write join names by plain concatenation and rely on this trailing slash.
        m_dir = pattern + "/";
        for (int i = 0; i < kStreamFiles; ++i) {
            Write(StreamName(i), MusicLike(kStreamSeconds, static_cast<unsigned>(i + 1)));
        }
        Write("effect.ogg", MusicLike(2, 11));
        Write("voice.ogg", MusicLike(4, 12));
        SetApplicationFolder(m_dir);
    }
    ~Content() {
        // With an error code, remove_all reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static std::string StreamName(int i) { return "stream" + std::to_string(i) + ".ogg"; }
    std::string Path(const std::string& name) const { return m_dir + name; }

private:
    void Write(const std::string& name, const std::vector<std::int16_t>& samples) {
        std::string bytes;
        std::string error;
        qztools::sound::OggOptions options;
        options.quality = 0.4f;
        if (!qztools::sound::EncodeOggSamples(samples, 2, kRate, options, &bytes, &error)) {
            throw std::runtime_error(error);
        }
        std::ofstream(m_dir + name, std::ios::binary) << bytes;
    }

    std::string m_dir;
};

// Built on the first call and destroyed at program exit, so the folder outlasts every case.
Content& GetContent() {
    static Content content;
    return content;
}

// What a case plays, alive for the case.
struct Mix {
    std::vector<std::unique_ptr<StreamingSourceVoice>> streams;
    std::vector<std::unique_ptr<SourceVoice>> voices;

    void Streams(int n) {
        for (int i = 0; i < n; ++i) {
            auto voice = std::make_unique<StreamingSourceVoice>();
            // Voices beyond the fourth reuse files, and the second Play argument differs between
            // them: voices 0 and 4 share stream0.ogg but pass 0 and 2800. The modulo keeps it
            // below 5000.
            if (FAILED(voice->Open(Content::StreamName(i % kStreamFiles).c_str())) ||
                !voice->Play(0, (i * 700) % 5000, 0, 0)) {
                throw std::runtime_error("a stream does not play");
            }
            streams.push_back(std::move(voice));
        }
    }
    void Memory(int n, const char* name) {
        for (int i = 0; i < n; ++i) {
            auto voice = std::make_unique<SourceVoice>();
            if (FAILED(voice->LoadFile(name)) || !voice->Play(0)) {
                throw std::runtime_error("an in-memory voice does not play");
            }
            voice->SetVolume(0.05f);
            voices.push_back(std::move(voice));
        }
    }
};

// Plays for the warm-up, then one second of audio per iteration; reports rt_fraction.
double Measure(benchmark::State& state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double cpu = 0.0;
    double audio = 0.0;
    for (auto _ : state) {
        // sleep_for may oversleep, so the CPU time is divided by the wall time that really passed,
        // not by a nominal second.
        auto wallStart = std::chrono::steady_clock::now();
        double cpuStart = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double used = ProcessCpuSeconds() - cpuStart;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += used;
        audio += seconds;
        state.SetIterationTime(seconds);
    }
    // Ratio of the totals, not a mean of ratios: 0.04, 0.05 and 0.06 CPU seconds over 3.0 s give
    // 0.05.
    double fraction = audio > 0.0 ? cpu / audio : 0.0;
    state.counters["rt_fraction"] = fraction;
    return fraction;
}

// vorbisfile alone: CPU seconds to decode `seconds` of each of n streams, per second of audio.
double DecodePeer(int n, double seconds) {
    std::vector<char> buffer(4096);
    // Taken before the files are opened, so reading the Vorbis headers is part of the cost.
    double cpuStart = ThreadCpuSeconds();
    for (int i = 0; i < n; ++i) {
        OggVorbis_File file;
        std::string path = GetContent().Path(Content::StreamName(i % kStreamFiles));
        if (ov_fopen(path.c_str(), &file) != 0) {
            throw std::runtime_error("vorbisfile cannot open " + path);
        }
        // Four bytes per frame, two channels of 16 bits: 3.0 s asks for 529,200 bytes from each
        // stream.
        double wanted = seconds * kRate * 4;
        double decoded = 0.0;
        while (decoded < wanted) {
            int section = 0;
            // Asks for little-endian, 16-bit, signed samples. One call may return less than the
            // buffer holds, hence the running sum.
            long got =
                ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
            if (got <= 0) {
                // At the end of the stream, decoding resumes from the start, so a request may
                // exceed the file's 12 seconds.
                ov_pcm_seek(&file, 0);
                continue;
            }
            decoded += static_cast<double>(got);
        }
        ov_clear(&file);
    }
    // The cost of all n streams together: 0.06 CPU seconds for 3 s of each gives 0.02, on the same
    // scale as rt_fraction.
    return (ThreadCpuSeconds() - cpuStart) / seconds;
}

// The baseline: what the running engine costs with no voice created by the case.
void BM_IdleEngine(benchmark::State& state) {
    Measure(state);
}
// Manual time takes the value Measure sets, and the fixed count holds the case to about three
// seconds after its warm-up.
BENCHMARK(BM_IdleEngine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StreamVoices(benchmark::State& state) {
    Mix mix;
    mix.Streams(static_cast<int>(state.range(0)));
    Measure(state);
}
// With four files, the case of 8 plays each file twice.
BENCHMARK(BM_StreamVoices)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_Stream16Voices(benchmark::State& state) {
    double fraction = 0.0;
    {
        // The block destroys the voices before the peer runs, so the two loads do not compete for
        // the processor.
        Mix mix;
        mix.Streams(16);
        fraction = Measure(state);
    }
    double peer = DecodePeer(16, 3.0);
    state.counters["peer_fraction"] = peer;
    state.counters["ratio"] = peer > 0.0 ? fraction / peer : 0.0;
}
BENCHMARK(BM_Stream16Voices)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_VorbisDecode16(benchmark::State& state) {
    double cpu = 0.0;
    double audio = 0.0;
    for (auto _ : state) {
        double fraction = DecodePeer(16, 3.0);
        // DecodePeer returns a cost per second of audio; times 3.0 it is CPU seconds again, which
        // also serve as the iteration time.
        cpu += fraction * 3.0;
        audio += 3.0;
        state.SetIterationTime(fraction * 3.0);
    }
    state.counters["rt_fraction"] = audio > 0.0 ? cpu / audio : 0.0;
}
BENCHMARK(BM_VorbisDecode16)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MemoryVoices64(benchmark::State& state) {
    Mix mix;
    mix.Memory(64, "effect.ogg");
    Measure(state);
}
BENCHMARK(BM_MemoryVoices64)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The most the game plays at once: two music tracks, sixteen loop slots, sixty-four effect
// channels and the voice line.
void BM_HeaviestMix(benchmark::State& state) {
    Mix mix;
    mix.Streams(2);
    mix.Memory(16, "effect.ogg");
    // Brings the case to 83 voices: 2 streamed and 81 in memory.
    mix.Memory(64, "effect.ogg");
    mix.Memory(1, "voice.ogg");
    Measure(state);
}
BENCHMARK(BM_HeaviestMix)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 leaves a driver already set in the environment in place.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Encodes the files now, so that this work falls in no measurement.
    GetContent();
    qzxaudio2::SetFactory(nullptr);
    if (FAILED(InitializeXAudio2())) {
        std::fprintf(stderr, "qzbench_sound: the sound engine does not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each Mix is local to its case, so its voices are gone before the engine is released.
    ReleaseXAudio2();
    return 0;
}
