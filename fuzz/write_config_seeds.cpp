// Writes the seeds of the config fuzz targets: the reference "cfg.cfg" and its malformed
// variants, scrambled with 0xA5, into CFG_DIR; reader-selector, count and payload inputs for
// the record readers into RECORDS_DIR.
//   qz_write_config_seeds CFG_DIR RECORDS_DIR

#include "tools/save/ConfigFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qztools::Bytes;

std::string FileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += plain ? c : '_';
    }
    return out;
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Bytes Record(unsigned char reader, unsigned char count, const Bytes& payload) {
    Bytes bytes = {reader, count};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz_write_config_seeds CFG_DIR RECORDS_DIR\n");
        return 2;
    }
    const std::filesystem::path cfg = argv[1];
    const std::filesystem::path records = argv[2];
    std::filesystem::create_directories(cfg);
    std::filesystem::create_directories(records);
    bool ok = Write(cfg / "golden", qztools::ScrambleBytes(qztools::GoldenConfigFile(), 0xA5));
    for (const qztools::MalformedConfigFile& file : qztools::MalformedConfigFiles()) {
        ok = Write(cfg / FileName(file.name), qztools::ScrambleBytes(file.plain, 0xA5)) && ok;
    }
    const Bytes golden = qztools::GoldenConfigFile();
    const struct {
        const char* name;
        Bytes input;
    } inputs[] = {
        {"flags_10_of_10", Record(0, 10, {10, 0, 0, 0, 0x01, 0x02})},
        {"flags_20_stored_10_kept", Record(0, 10, {20, 0, 0, 0, 0xFF, 0xFF, 0x0F})},
        {"flags_4_stored_16_kept", Record(0, 16, {4, 0, 0, 0, 0x0F})},
        {"flags_short", Record(0, 10, {10, 0, 0, 0, 0x01})},
        {"params_3_of_3",
         Record(1, 3, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"params_2_stored_4_kept", Record(1, 4, {2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0})},
        {"params_short", Record(1, 3, {3, 0, 0, 0, 1, 0, 0, 0})},
        {"config_golden", Record(2, 0, Bytes(golden.begin() + 0x4f, golden.begin() + 0x67))},
        {"cgshown_golden", Record(3, 0, Bytes(golden.begin() + 0x7a, golden.begin() + 0x83))},
        {"readed_golden", Record(4, 0, Bytes(golden.begin() + 0x26, golden.begin() + 0x3d))},
    };
    for (const auto& input : inputs) {
        ok = Write(records / input.name, input.input) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "qz_write_config_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
