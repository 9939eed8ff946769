#include "tests/support/DiskAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qztest {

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
    if (inBurst) {
        bursts.back().length = last - bursts.back().start + 1;
    }
    return bursts;
}

std::vector<double> RmsPerWindow(const DiskAudio& audio, std::size_t start, std::size_t window) {
    std::vector<double> rms;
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

} // namespace qztest
