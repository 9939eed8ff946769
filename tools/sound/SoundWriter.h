#pragma once
// Writes test and sample sounds from signals described in a few words: tones, silence, bursts
// of tone with gaps, and ramps whose samples count their own frame, so a reader can tell
// exactly where in the sound it is. WAVE files can be made malformed on purpose.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qztools::sound {

struct Segment {
    enum class Kind { Tone, Silence, Ramp };
    Kind kind = Kind::Tone;
    double ms = 0.0;
    double hz = 1000.0;
    double amplitude = 0.5; // of full scale
};

struct Signal {
    int rate = 44100;
    int channels = 2;
    std::vector<Segment> segments;
};

// "tone:MS[:HZ[:AMP]]", "silence:MS", "ramp:MS" or "bursts:N:ON_MS:OFF_MS[:HZ[:AMP]]" (N tones
// each followed by silence), appended to out. False with a reason for anything else.
bool ParseSegments(const std::string& text, std::vector<Segment>* out, std::string* error);

// A segment's frames: its length rounded to the nearest frame.
std::uint64_t SegmentFrames(const Segment& segment, int rate);
// Interleaved 16-bit samples. A ramp's frame i holds i mod 32768 in even channels and
// (i / 32768) mod 32768 in odd ones, i counted from the start of the sound.
std::vector<std::int16_t> Render(const Signal& signal);

struct WaveOptions {
    int bits = 16;               // 8 or 16
    int fmtSize = 16;            // 16, 18 or 40 (the extensible format)
    bool oddListChunk = false;   // a LIST chunk of odd size between "fmt " and "data"
    bool chunkAfterData = false; // a "junk" chunk after "data"
    bool dataBeforeFmt = false;
    bool omitFmt = false;
    bool omitData = false;
    std::string formType = "WAVE";
    std::uint32_t declareExtra = 0;         // the data size claims this many bytes more
    std::optional<std::uint32_t> dataBytes; // exactly this many data bytes (cut or zero-padded)
    // Header fields written as given, whatever the samples are.
    std::optional<int> tagField;
    std::optional<int> channelsField;
    std::optional<int> alignField;
    std::optional<int> bitsField;
};

// The whole file. False with a reason when the options make no sense.
bool EncodeWave(const Signal& signal, const WaveOptions& options, std::string* out,
                std::string* error);

struct OggOptions {
    float quality = 0.4f; // libvorbisenc's VBR quality, -0.1 to 1
    int serial = 1;
};

bool EncodeOgg(const Signal& signal, const OggOptions& options, std::string* out,
               std::string* error);
// Interleaved 16-bit samples made elsewhere.
bool EncodeOggSamples(const std::vector<std::int16_t>& samples, int channels, int rate,
                      const OggOptions& options, std::string* out, std::string* error);

} // namespace qztools::sound
