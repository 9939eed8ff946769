/*
 * Loads raw float samples from a file and reduces them to numbers a test can compare. FindBursts
 * works on the samples directly, judging a frame by its loudest channel, while RmsPerWindow and
 * ToneLevelPerWindow boil stretches of frames down to one level each. RunsAbove then groups such
 * levels, so its Burst values count windows, not frames as those of FindBursts do.
 */
#include "tests/support/DiskAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qztest {

// The index is not checked, so frame must be below Frames().
float DiskAudio::Peak(std::size_t frame) const {
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c) {
        peak = std::max(peak, std::fabs(samples[frame * channels + c]));
    }
    return peak;
}

DiskAudio ReadDiskAudio(const std::string& path, int channels, int rate) {
    DiskAudio audio;
    audio.channels = channels;
    audio.rate = rate;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels);
    // Integer division drops a trailing partial frame: 20 bytes of stereo make 2 frames, and 16
    // bytes are copied.
    std::size_t frames = bytes.size() / frameBytes;
    audio.samples.resize(frames * channels);
    if (frames != 0) {
        std::memcpy(audio.samples.data(), bytes.data(), frames * frameBytes);
    }
    return audio;
}

std::vector<Burst> FindBursts(const DiskAudio& audio, float threshold, std::size_t bridge) {
    std::vector<Burst> bursts;
    bool inBurst = false;
    std::size_t last = 0;
    for (std::size_t frame = 0; frame < audio.Frames(); ++frame) {
        if (audio.Peak(frame) <= threshold) {
            continue;
        }
        // The gap is the distance between loud frames: with bridge 3, loud frames 10 and 13 join,
        // but 10 and 14 do not.
        if (inBurst && frame - last <= bridge) {
            last = frame;
            continue;
        }
        if (inBurst) {
            bursts.back().length = last - bursts.back().start + 1;
        }
        bursts.push_back(Burst{frame, 1});
        inBurst = true;
        last = frame;
    }
    // A burst gets its real length only when the next one starts, so the last is closed here.
    if (inBurst) {
        bursts.back().length = last - bursts.back().start + 1;
    }
    return bursts;
}

std::vector<double> RmsPerWindow(const DiskAudio& audio, std::size_t start, std::size_t window) {
    std::vector<double> rms;
    // A zero window would never advance the loop below.
    if (window == 0) {
        return rms;
    }
    for (std::size_t at = start; at + window <= audio.Frames(); at += window) {
        double sum = 0.0;
        for (std::size_t frame = at; frame < at + window; ++frame) {
            for (int c = 0; c < audio.channels; ++c) {
                double x = audio.samples[frame * audio.channels + c];
                sum += x * x;
            }
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(window * audio.channels)));
    }
    return rms;
}

std::vector<double> ToneLevelPerWindow(const DiskAudio& audio, double hz, std::size_t window) {
    std::vector<double> levels;
    // The Hann weight divides by window - 1 and the mean by channels, so neither may be zero.
    if (window < 2 || audio.channels <= 0) {
        return levels;
    }
    const double pi = std::acos(-1.0);
    const double coefficient = 2.0 * std::cos(2.0 * pi * hz / audio.rate);
    for (std::size_t at = 0; at + window <= audio.Frames(); at += window) {
        // Goertzel's recurrence at the one frequency.
        double s1 = 0.0;
        double s2 = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            double mean = 0.0;
            for (int c = 0; c < audio.channels; ++c) {
                mean += audio.samples[(at + i) * audio.channels + c];
            }
            const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(window - 1));
            const double s = mean / audio.channels * hann + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        // Rounding can push a silent window's power slightly below zero, which the square root
        // would turn into NaN.
        const double power = std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2);
        // The Hann window keeps half of a tone's amplitude sum.
        levels.push_back(2.0 * std::sqrt(power) / (0.5 * double(window)));
    }
    return levels;
}

std::vector<Burst> RunsAbove(const std::vector<double>& levels, double threshold) {
    std::vector<Burst> runs;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] <= threshold) {
            continue;
        }
        // Only a directly following index extends a run: levels above at 2, 3 and 5 give {2, 2}
        // and {5, 1}.
        if (!runs.empty() && runs.back().start + runs.back().length == i) {
            ++runs.back().length;
        } else {
            runs.push_back(Burst{i, 1});
        }
    }
    return runs;
}

} // namespace qztest
