/*
 * Times the mounting of two archives and the loading of one 32 KiB probe three ways: plain in an
 * archive, packed in an archive, and loose on disk. The first call to Folder() writes the
 * temporary game folder and mounts it in the global g_FileArchiveSystem, and the benchmarks then
 * share both until the program exits. The three load benchmarks differ only in the name they hand
 * to Load. PrintArchiveSummary measures nothing itself and works from times its caller collected
 * by benchmark name.
 */
#include "bench/file/ArchiveBench.h"

#include "bench/file/BenchContent.h"
#include "engine/file/AppFolder.h"
#include "engine/file/QZFile.h"
#include "engine/file/QZFileArchiveSystem.h"
#include "platform/win32/FileSystem.h"
#include "tools/archive/ArchivePacker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qzbench {

namespace {

constexpr std::uint32_t kProbeSize = 32 * 1024;
constexpr char kProbe[] = "bg\\probe.bin";
constexpr char kPackedProbe[] = "bg\\probe_lzss.bin";
// Written to disk but put in neither archive, so this name can only be served by the loose file.
constexpr char kLoose[] = "bg\\loose.bin";

void WriteBytes(const std::string& path, const qztools::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // This also catches a file that did not open, because a stream in that state stays failed
    // through the write.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// data.arc: 10,000 entries of 0.5 to 4 KiB stored plain under a packed directory, and the
// 32 KiB probe, plain; probe.arc: the probe packed. On disk the probe's folder holds a few
// other files, the loose copy among them, so the disk look-up runs its whole case-insensitive
// search before the archive is asked.
class GameFolder {
public:
    GameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qzbench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // only after this call.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern + "/";
        const Content& content = GetContent();
        // The same bytes are used for the plain, packed and loose probes, which leaves the way of
        // storing them as the only difference.
        const qztools::Bytes probe(content.script.begin(), content.script.begin() + kProbeSize);

        std::mt19937 random(7);
        std::vector<qztools::PackFile> files;
        std::size_t at = 0;
        for (int i = 0; i < 10000; ++i) {
            // 512 plus 0 to 3584 gives 512 to 4096 bytes.
            const std::size_t size = 512 + random() % (3584 + 1);
            // Each file is one unbroken slice of the content. A slice that would run past the end
            // starts again from 0; at about 2.3 KB a file, 10,000 files go through the 4.6 MB
            // roughly five times.
            if (at + size > content.all.size()) {
                at = 0;
            }
            char name[32];
            std::snprintf(name, sizeof(name), "chara\\ch%05d.png", i);
            files.push_back({name,
                             qztools::Bytes(content.all.begin() + static_cast<long>(at),
                                            content.all.begin() + static_cast<long>(at + size)),
                             0x01DA1747C66D0000ull});
            at += size;
        }
        files.push_back({kProbe, probe, 0x01DA1747C66D0000ull});
        qztools::PackOptions stored;
        stored.store = true;
        WriteBytes(m_path + "data.arc", qztools::Serialize(qztools::BuildArchive(files, stored)));
        // A separate archive, because the store option applies to everything in one BuildArchive
        // call.
        WriteBytes(m_path + "probe.arc",
                   qztools::Serialize(qztools::BuildArchive(
                       {{kPackedProbe, probe, 0x01DA1747C66D0000ull}}, qztools::PackOptions{})));

        std::filesystem::create_directory(m_path + "bg");
        for (const char* other : {"bg/sky.png", "bg/school.png", "bg/Room.PNG", "bg/night.png"}) {
            WriteBytes(m_path + other, qztools::Bytes(100, 1));
        }
        WriteBytes(m_path + "bg/loose.bin", probe);
        // The folder must be complete before it becomes the application folder and is mounted.
        SetApplicationFolder(m_path);
        qzplatform::ForgetFolderListings();
        g_FileArchiveSystem.Initialize(kArchiveKey, false, true);
        // One name from each archive, so a failure to mount either one stops the run here instead
        // of showing up as odd timings.
        if (!g_FileArchiveSystem.Exists(kProbe) || !g_FileArchiveSystem.Exists(kPackedProbe)) {
            throw std::runtime_error("the benchmark archives did not mount");
        }
    }
    ~GameFolder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

GameFolder& Folder() {
    // Built on the first call, so a run filtered to other benchmarks never pays for it, and
    // removed at normal program exit.
    static GameFolder folder;
    return folder;
}

void Load(benchmark::State& state, const char* name) {
    // Called ahead of the loop to keep building the folder out of the timing.
    Folder();
    for (auto _ : state) {
        // A new object for each iteration, so its construction and destruction are timed along
        // with the load.
        CQZFile file;
        unsigned char* data = file.Load(name);
        benchmark::DoNotOptimize(data);
        if (data == nullptr || file.GetSize() != kProbeSize) {
            state.SkipWithError("the probe did not load");
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProbeSize));
}

void BM_ArchiveMount(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        // Mounts again with the arguments GameFolder used, so the load benchmarks still find their
        // archives afterwards.
        g_FileArchiveSystem.Initialize(kArchiveKey, false, true);
    }
    state.counters["entries"] = static_cast<double>(g_FileArchiveSystem.GetEntries().size());
}
BENCHMARK(BM_ArchiveMount)->Unit(benchmark::kMillisecond);

void BM_ArchiveLoad(benchmark::State& state) {
    Load(state, kProbe);
}
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMicrosecond);

void BM_ArchiveLoadCompressed(benchmark::State& state) {
    Load(state, kPackedProbe);
}
BENCHMARK(BM_ArchiveLoadCompressed)->Unit(benchmark::kMicrosecond);

void BM_LooseLoad(benchmark::State& state) {
    Load(state, kLoose);
}
BENCHMARK(BM_LooseLoad)->Unit(benchmark::kMicrosecond);

} // namespace

void PrintArchiveSummary(const std::map<std::string, double>& nanoseconds) {
    // A benchmark that was filtered out or failed reads as 0. The tests below use that to leave
    // out its line, and to avoid dividing by zero.
    auto time = [&](const char* name) {
        auto it = nanoseconds.find(name);
        return it == nanoseconds.end() ? 0.0 : it->second;
    };
    if (time("BM_ArchiveMount") > 0) {
        std::printf("mount of data.arc (10,001 entries) and probe.arc: %.2f ms (target: well under "
                    "50 ms)\n",
                    time("BM_ArchiveMount") / 1e6);
    }
    // For example, 30,000 ns and 25,000 ns print as 30.0 us, 25.0 us and a ratio of 1.20.
    if (time("BM_ArchiveLoad") > 0 && time("BM_LooseLoad") > 0) {
        std::printf("32 KiB probe: archive %.1f us, loose %.1f us, archive / loose %.2f (target: "
                    "at most 1.5)\n",
                    time("BM_ArchiveLoad") / 1e3, time("BM_LooseLoad") / 1e3,
                    time("BM_ArchiveLoad") / time("BM_LooseLoad"));
    }
    if (time("BM_ArchiveLoadCompressed") > 0) {
        std::printf("32 KiB probe stored compressed: %.1f us\n",
                    time("BM_ArchiveLoadCompressed") / 1e3);
    }
}

} // namespace qzbench
