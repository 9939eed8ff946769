#pragma once
// Reads back what SDL's disk audio driver wrote: interleaved 32-bit float frames, and measures
// them.

#include <cstddef>
#include <string>
#include <vector>

namespace qztest {

struct DiskAudio {
    int channels = 2;
    int rate = 48000;
    std::vector<float> samples; // interleaved

    std::size_t Frames() const { return samples.size() / channels; }
    // The largest magnitude among the frame's channels.
    float Peak(std::size_t frame) const;
};

// Empty samples when the file cannot be read.
DiskAudio ReadDiskAudio(const std::string& path, int channels = 2, int rate = 48000);

struct Burst {
    std::size_t start = 0;  // first frame above the threshold
    std::size_t length = 0; // frames up to and including the last one above it
};

// Runs of frames above threshold; quieter stretches shorter than bridge frames (a tone's zero
// crossings) do not split a run.
std::vector<Burst> FindBursts(const DiskAudio& audio, float threshold, std::size_t bridge);

// The RMS over all channels of consecutive windows of window frames from start; a window
// that would run past the end is left out.
std::vector<double> RmsPerWindow(const DiskAudio& audio, std::size_t start, std::size_t window);

// The amplitude of the tone of `hz` in the channels' mean, per consecutive window of window
// frames from frame 0, Hann-weighted so that tones a few windows' bins away hardly leak in.
std::vector<double> ToneLevelPerWindow(const DiskAudio& audio, double hz, std::size_t window);

// Runs of consecutive levels above threshold, as (first index, count).
std::vector<Burst> RunsAbove(const std::vector<double>& levels, double threshold);

} // namespace qztest
