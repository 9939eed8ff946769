// Writes the seeds of the config fuzz targets: the reference "cfg.cfg" and its malformed
// variants, scrambled with 0xA5, into CFG_DIR; reader-selector, count and payload inputs for
// the record readers, the sound managers' among them, into RECORDS_DIR.
//   qz_write_config_seeds CFG_DIR RECORDS_DIR

#include "tools/save/ConfigFixture.h"
#include "tools/save/PayloadBuilder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qztools::Bytes;

// Turns fixture data into two folders of fuzz inputs and tells by its exit code whether the writes
// succeeded. The first folder gets complete config files, scrambled as the last step. The second
// gets single records, unscrambled, each behind the two prefix bytes that Record adds. The helpers
// append fields to a PayloadBuilder, and main gathers the results in a table of file names and
// inputs that it passes to Write. Fixture names go through FileName first, which turns each byte
// but ASCII letters and digits into an underscore, so names that differ only in punctuation would
// share one file.
std::string FileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += plain ? c : '_';
    }
    return out;
}

// Truncates an existing file, so a second run replaces the seeds. If the file cannot be opened,
// the stream is already in a failed state, the write does nothing and the result is false.
bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The count byte is independent of a count stored inside the payload, and the two may differ:
// Record(0, 10, {20, 0, 0, 0, ...}) says 10 in front and 20 inside.
Bytes Record(unsigned char reader, unsigned char count, const Bytes& payload) {
    Bytes bytes = {reader, count};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// A track or slot of the sound managers' records: loops, start, loop start, playing; fade
// total, step, direction, frames left; current, target, volume index, max-volume index; the
// file name.
qztools::PayloadBuilder& Track(qztools::PayloadBuilder& p, std::uint32_t playing,
                               std::uint32_t framesLeft, float current, float target,
                               const std::string& name) {
    p.U32(2).U32(500).U32(100).U32(playing);
    p.F32(10.0f).F32(1.0f).F32(1.0f).U32(framesLeft);
    p.F32(current).F32(target).U32(0).U32(1);
    return p.Str(name);
}

qztools::PayloadBuilder& IdleTrack(qztools::PayloadBuilder& p) {
    return Track(p, 0, 0, 0.0f, 0.0f, "");
}

// count is only the number written in front; slots is how many are built, with the first, playing
// one always present. Slots(16, 15) thus announces 16 and ends one slot early.
Bytes Slots(std::uint32_t count, int slots) {
    qztools::PayloadBuilder p;
    // The argument p.U32(count) is evaluated before the body of Track runs, so the count lands
    // ahead of the first slot.
    Track(p.U32(count), 1, 0, 65536.0f, 0.0f, "se\\loop.wav");
    for (int i = 1; i < slots; ++i) {
        IdleTrack(p);
    }
    return p.Get();
}

// A novel system's record without members: its own fields, then the novel machine's record
// with one level per code name (offset 4, one return offset, an armed pending call), its wait,
// stack, timed wait, message number and flags; the last drop bytes cut off.
Bytes Novel(std::initializer_list<std::string> levels, std::size_t drop = 0) {
    qztools::PayloadBuilder p;
    p.I32(2).I32(5).Str("bin\\story.bin").U32(0x209);
    p.Str("sys1.as").Byte(1).Str("").Byte(0).Str("sys3.as").Byte(1);
    p.U32(static_cast<std::uint32_t>(levels.size()));
    for (const std::string& name : levels) {
        p.Str(name).U32(4).U32(1).U32(0).U32(0x10).U32(0).Byte(1);
    }
    p.U32(0);
    for (int i = 0; i < 256; ++i) {
        p.I32(i - 128);
    }
    p.U32(30).U32(5).U32(1);
    // Drop cuts from the end: a drop of 5 removes the four bytes of the flags and one byte of the
    // message number before them.
    return p.Drop(drop).Get();
}

// A SnapImage record of w x h grey pixels, the flag and the name.
qztools::PayloadBuilder Snap(std::int32_t w, std::int32_t h, std::uint8_t flag,
                             const std::string& name) {
    qztools::PayloadBuilder p;
    p.I32(w).I32(h);
    // The product is taken in 64 bits, so large sides do not overflow an int. Each pixel takes
    // three bytes, six for 2 x 1. Without the sign tests, two negative sides would give a positive
    // size; with them, a zero or negative side writes no pixels.
    for (std::int64_t i = 0; w > 0 && h > 0 && i < std::int64_t(w) * h * 3; ++i) {
        p.Byte(0x80);
    }
    return p.Byte(flag).Str(name);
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
        // Write stands left of && so that it still runs after an earlier failure, while ok stays
        // false.
        ok = Write(cfg / FileName(file.name), qztools::ScrambleBytes(file.plain, 0xA5)) && ok;
    }
    // Kept unscrambled, because the table below cuts records out of it by offsets into the plain
    // file. The ranges are half-open, 0x4f to 0x67 being 24 bytes, and must be moved whenever the
    // golden file's layout moves.
    const Bytes golden = qztools::GoldenConfigFile();
    qztools::PayloadBuilder fading;
    // Nested calls append from the inside out: the leading 1, the idle track, then the playing
    // track with nine frames of its fade left.
    Track(IdleTrack(fading.U32(1)), 1, 9, 22000.0f, 40000.0f, "bgm.ogg");
    qztools::PayloadBuilder track2;
    IdleTrack(IdleTrack(track2.U32(2)));
    qztools::PayloadBuilder nanVolume;
    // NaN compares false with any number, so it gets past a check that only rejects values below a
    // minimum or above a maximum.
    IdleTrack(Track(nanVolume.U32(0), 1, 0, std::nanf(""), 0.0f, "a.ogg"));
    // A flag record is a four-byte count and then one bit per flag: 10 flags fill two bytes and 20
    // fill three, while flags_short has one byte where ten flags need two. In se_2_in_14_bytes two
    // channels are announced and the second lacks its last number.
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
        {"bgm_fading", Record(7, 0, fading.Get())},
        {"bgm_track_2", Record(7, 0, track2.Get())},
        {"bgm_nan_volume", Record(7, 0, nanVolume.Get())},
        {"loopse_16", Record(8, 0, Slots(16, 16))},
        {"loopse_15_slots", Record(8, 0, Slots(16, 15))},
        {"se_3_channels", Record(9, 64,
                                 qztools::PayloadBuilder()
                                     .U32(3)
                                     .Str("")
                                     .U32(0)
                                     .U32(0)
                                     .Str("se\\a.wav")
                                     .U32(1)
                                     .U32(2)
                                     .Str("")
                                     .U32(0)
                                     .U32(0)
                                     .Get())},
        {"se_2_in_14_bytes",
         Record(9, 4, qztools::PayloadBuilder().U32(2).Str("").U32(0).U32(0).Str("").U32(0).Get())},
        {"novel_one_level", Record(10, 0, Novel({"bin\\Scene.bin"}))},
        {"novel_nested_missing", Record(10, 0, Novel({"bin\\Scene.bin", "bin\\gone.bin"}))},
        {"novel_no_code", Record(10, 0, Novel({""}))},
        {"novel_short", Record(10, 0, Novel({"bin\\Scene.bin"}, 5))},
        {"snap_2x1", Record(13, 0, Snap(2, 1, 0, "").Get())},
        {"snap_file_missing", Record(13, 0, Snap(0, 0, 1, "pic\\gone.png").Get())},
        {"snap_negative", Record(13, 0, Snap(-1, 2, 0, "").Get())},
        {"snap_too_wide", Record(13, 0, Snap(4097, 1, 0, "").Get())},
        {"snap_pixels_short", Record(13, 0, qztools::PayloadBuilder().I32(4).I32(4).U32(0).Get())},
        {"snap_no_name", Record(13, 0, Snap(1, 1, 1, "a.png").Drop(1).Get())},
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
