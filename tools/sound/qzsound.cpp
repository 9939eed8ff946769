// qzsound wav|ogg -o OUT [options] SEGMENT...
// Writes a WAVE or Ogg Vorbis file from the segments, in order. See usage below.

#include "tools/sound/SoundWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Printed only when the first word is neither wav nor ogg; later mistakes get a single line from
// Fail. Values in parentheses are the defaults.
const char kUsage[] =
    "usage: qzsound wav|ogg -o OUT [options] SEGMENT...\n"
    "segments: tone:MS[:HZ[:AMP]] silence:MS ramp:MS bursts:N:ON_MS:OFF_MS[:HZ[:AMP]]\n"
    "options:  --rate HZ (44100) --channels N (2) --bits 8|16 (16) --quality Q (0.4)\n"
    "wav only: --fmt-size 16|18|40 --odd-list --chunk-after-data --data-before-fmt\n"
    "          --omit fmt|data --form FOURCC --data-bytes N --declare-extra N\n"
    "          --set-tag N --set-channels N --set-align N --set-bits N\n"
    "any:      --truncate N (keep the first N bytes) --flip OFFSET (invert one byte)\n";

// Returns the exit status, so main can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "qzsound: %s\n", message.c_str());
    return 1;
}

// Takes decimal text that is consumed whole and lies within low and high, both included. strtoll
// clamps numbers too big for it to its extreme values, which lie outside every range main passes,
// so they are refused too. On failure *out is unchanged.
bool ToInt(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || (args[0] != "wav" && args[0] != "ogg")) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const bool wave = args[0] == "wav";
    qztools::sound::Signal signal;
    qztools::sound::WaveOptions waveOptions;
    qztools::sound::OggOptions oggOptions;
    std::string output;
    // -1 means no truncation; 0 is a real request for an empty file.
    long long truncate = -1;
    std::vector<long long> flips;

    for (std::size_t i = 1; i < args.size(); ++i) {
        // Bound to the current word before value moves i on, so it still names the option when a
        // message is built afterwards.
        const std::string& arg = args[i];
        // Takes the next word and steps i onto it, so the loop does not read it again as an option
        // or segment. Each call consumes a word, so an option must call it, directly or through
        // number, once per value.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                return false;
            }
            *out = args[++i];
            return true;
        };
        auto number = [&](long long low, long long high, long long* out) {
            std::string text;
            return value(&text) && ToInt(text, low, high, out);
        };
        long long n = 0;
        std::string text;
        if (arg == "-o") {
            if (!value(&output)) {
                return Fail("-o needs a file name");
            }
        } else if (arg == "--rate") {
            if (!number(1, 1000000, &n)) {
                return Fail("--rate needs a rate in Hz");
            }
            signal.rate = static_cast<int>(n);
        } else if (arg == "--channels") {
            if (!number(1, 64, &n)) {
                return Fail("--channels needs 1 to 64");
            }
            signal.channels = static_cast<int>(n);
        } else if (arg == "--bits") {
            // The range lets 9 to 15 through here; EncodeWave refuses them. The same goes for
            // --fmt-size, and an Ogg file uses neither setting.
            if (!number(8, 16, &n)) {
                return Fail("--bits needs 8 or 16");
            }
            waveOptions.bits = static_cast<int>(n);
        } else if (arg == "--quality") {
            if (!value(&text)) {
                return Fail("--quality needs a number");
            }
            oggOptions.quality = std::strtof(text.c_str(), nullptr);
        } else if (arg == "--fmt-size") {
            if (!number(16, 40, &n)) {
                return Fail("--fmt-size needs 16, 18 or 40");
            }
            waveOptions.fmtSize = static_cast<int>(n);
        } else if (arg == "--odd-list") {
            waveOptions.oddListChunk = true;
        } else if (arg == "--chunk-after-data") {
            waveOptions.chunkAfterData = true;
        } else if (arg == "--data-before-fmt") {
            waveOptions.dataBeforeFmt = true;
        } else if (arg == "--omit") {
            // Each use drops one chunk, so giving the option twice with different names drops
            // both.
            if (!value(&text) || (text != "fmt" && text != "data")) {
                return Fail("--omit needs fmt or data");
            }
            (text == "fmt" ? waveOptions.omitFmt : waveOptions.omitData) = true;
        } else if (arg == "--form") {
            if (!value(&text) || text.size() != 4) {
                return Fail("--form needs four characters");
            }
            waveOptions.formType = text;
        } else if (arg == "--data-bytes") {
            if (!number(0, 0xFFFFFFFFll, &n)) {
                return Fail("--data-bytes needs a byte count");
            }
            // The field is optional, so 0 differs from leaving the option out: it writes a data
            // chunk with no bytes.
            waveOptions.dataBytes = static_cast<std::uint32_t>(n);
        } else if (arg == "--declare-extra") {
            if (!number(0, 0xFFFFFFFFll, &n)) {
                return Fail("--declare-extra needs a byte count");
            }
            waveOptions.declareExtra = static_cast<std::uint32_t>(n);
        } else if (arg == "--set-tag" || arg == "--set-channels" || arg == "--set-align" ||
                   arg == "--set-bits") {
            if (!number(0, 65535, &n)) {
                return Fail(arg + " needs 0 to 65535");
            }
            // These four replace only what the header says; the samples are still written with the
            // real channels and bits.
            int field = static_cast<int>(n);
            if (arg == "--set-tag") {
                waveOptions.tagField = field;
            } else if (arg == "--set-channels") {
                waveOptions.channelsField = field;
            } else if (arg == "--set-align") {
                waveOptions.alignField = field;
            } else {
                waveOptions.bitsField = field;
            }
        } else if (arg == "--truncate") {
            if (!number(0, 0x7FFFFFFFll, &truncate)) {
                return Fail("--truncate needs a byte count");
            }
        } else if (arg == "--flip") {
            if (!number(0, 0x7FFFFFFFll, &n)) {
                return Fail("--flip needs a byte offset");
            }
            // Offsets are only collected here, as the file's length is not known until it has been
            // encoded.
            flips.push_back(n);
        } else if (arg.rfind("--", 0) == 0) {
            // Only words with two dashes count as unknown options. Something like "-x" goes on to
            // ParseSegments and fails there as an unknown kind.
            return Fail("unknown option " + arg);
        } else {
            std::string error;
            // Appends to the signal, so the order of the segment words is the order in the sound,
            // wherever options stand between them.
            if (!qztools::sound::ParseSegments(arg, &signal.segments, &error)) {
                return Fail(error);
            }
        }
    }
    if (output.empty()) {
        return Fail("no output file (-o OUT)");
    }
    // Also catches a command line whose only segment is a bursts with a count of 0.
    if (signal.segments.empty()) {
        return Fail("no segments");
    }

    // The whole file is built in memory first, so the cutting and flipping below work on finished
    // bytes, headers included.
    std::string bytes;
    std::string error;
    bool ok = wave ? qztools::sound::EncodeWave(signal, waveOptions, &bytes, &error)
                   : qztools::sound::EncodeOgg(signal, oggOptions, &bytes, &error);
    if (!ok) {
        return Fail(error);
    }
    // A count at or beyond the file's length leaves it whole.
    if (truncate >= 0 && static_cast<std::size_t>(truncate) < bytes.size()) {
        bytes.resize(static_cast<std::size_t>(truncate));
    }
    // Runs after the truncation, so offsets are checked against the shortened length: with
    // --truncate 100 the last valid offset is 99. Inverting turns 0x52 into 0xAD, and naming the
    // same offset twice restores the byte.
    for (long long offset : flips) {
        if (static_cast<std::size_t>(offset) >= bytes.size()) {
            return Fail("--flip " + std::to_string(offset) + " is past the end of the file");
        }
        bytes[static_cast<std::size_t>(offset)] =
            static_cast<char>(~static_cast<unsigned char>(bytes[static_cast<std::size_t>(offset)]));
    }
    // Opened only now, so a refused option, signal or offset leaves an existing output file
    // untouched.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    // The flush brings out write errors that buffering would otherwise hold back until after the
    // check.
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
        return Fail("cannot write " + output);
    }
    return 0;
}
