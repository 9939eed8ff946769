// Sound file bytes into both loaders, whole from memory and (for WAVE) parsed from a stdio
// stream as streaming does: whatever the bytes, a load ends with false or with a whole-frame
// sound whose data is all there.

#include "engine/sound/OggLoader.h"
#include "engine/sound/RiffReader.h"
#include "engine/sound/WaveLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Check(const QZXAudio2::BaseSoundLoader& loader) {
    const WAVEFORMATEX& format = loader.GetFormat();
    if (format.nBlockAlign == 0 || loader.GetDataSize() % format.nBlockAlign != 0 ||
        loader.GetData() == nullptr || format.cbSize != 0) {
        std::abort();
    }
    // Every byte of the data is readable.
    volatile unsigned sum = 0;
    for (std::uint32_t i = 0; i < loader.GetDataSize(); i += 64) {
        sum = sum + loader.GetData()[i];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QZXAudio2::WaveLoader wave;
        if (wave.LoadFromImage(data, size)) {
            Check(wave);
        }
    }
    {
        QZXAudio2::OggLoader ogg;
        if (ogg.LoadFromImage(data, size)) {
            Check(ogg);
        }
    }
    if (size != 0) {
        std::vector<std::uint8_t> copy(data, data + size);
        if (std::FILE* file = fmemopen(copy.data(), copy.size(), "rb")) {
            QZXAudio2::StdioRiffSource source(file);
            QZXAudio2::WaveLoader wave;
            if (wave.LoadCommonProc(source) && wave.GetDataOffset() + wave.GetDataSize() > size) {
                std::abort();
            }
            std::fclose(file);
        }
    }
    return 0;
}
