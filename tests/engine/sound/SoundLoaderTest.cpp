/*
 * Checks the WAVE and Ogg loaders against fixture sounds: which loader a file name gives, the byte
 * and millisecond arithmetic, how bad files fail, and how streams are read, looped and closed.
 * Many expected numbers rest on one format, 44.1 kHz 16-bit stereo at 4 bytes a frame, so two
 * seconds are 352,800 bytes. The ramp fixtures carry the frame index in the samples, which lets a
 * test see exactly where a read began. The Ogg counterpart is told apart by loudness instead. One
 * table of read steps runs through both loaders, so a change to the shared streaming rules has to
 * hold for each.
 */
#include "engine/sound/SoundLoader.h"
#include "engine/sound/OggLoader.h"
#include "engine/sound/WaveLoader.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using QZXAudio2::BaseSoundLoader;
using QZXAudio2::ISoundLoader;
using QZXAudio2::OggLoader;
using QZXAudio2::WaveLoader;

constexpr std::uint32_t kAvg = 176400; // 44.1 kHz, 16-bit stereo
// 88,200 frames of 4 bytes, the full length of both ramp2000.wav and quiet_loud.ogg.
constexpr std::uint32_t kTwoSeconds = 352800;

class SoundLoaderTest : public ::testing::Test {
protected:
    // As a fixture member it is constructed before the test body and destroyed after it, so the
    // tests can name their files without a directory.
    qztest::ScopedWorkingDir m_dir{qztest::SoundFixtureDir()};
};

// A ramp frame holds its own index: left = index mod 32768, right = index / 32768.
std::uint32_t RampFrame(const BYTE* frame) {
    // Both halves stay below 32,768, so the signed samples are not negative and the casts keep
    // their value. Frame 88,199 is stored as left 22,663 and right 2, and 22,663 + 2 * 32,768
    // gives 88,199 again.
    std::int16_t left;
    std::int16_t right;
    std::memcpy(&left, frame, 2);
    std::memcpy(&right, frame + 2, 2);
    return static_cast<std::uint32_t>(left) + static_cast<std::uint32_t>(right) * 32768u;
}

// RMS of 16-bit samples in [from, to) bytes.
double Rms(const BYTE* pcm, std::uint32_t from, std::uint32_t to) {
    double sum = 0.0;
    std::uint32_t count = 0;
    // Stops before a trailing odd byte, so no sample is read across the end of the range. A range
    // without a whole sample gives 0.0 rather than a division by zero.
    for (std::uint32_t at = from; at + 2 <= to; at += 2) {
        std::int16_t sample;
        std::memcpy(&sample, pcm + at, 2);
        sum += static_cast<double>(sample) * sample;
        ++count;
    }
    return count == 0 ? 0.0 : std::sqrt(sum / count);
}

// Names the concrete loader type by dynamic_cast, with "none" for the null pointer that stands for
// an unsupported name. "other" matches no row of the table below, so an unexpected type fails the
// test.
std::string Extension(const ISoundLoader* loader) {
    if (loader == nullptr) {
        return "none";
    }
    if (dynamic_cast<const WaveLoader*>(loader) != nullptr) {
        return "wave";
    }
    return dynamic_cast<const OggLoader*>(loader) != nullptr ? "ogg" : "other";
}

// An extension counts in all lower or all upper case, and the mixed bgm.Ogg gets no loader. The
// five-character name a.ogg is expected to give none either, while se\a.ogg gives the Ogg loader.
// The empty name must be survived too.
TEST(SoundLoaderChoice, ExtensionsAreMatchedExactly) {
    const struct {
        const char* name;
        const char* loader;
    } cases[] = {
        {"bgm.wav", "wave"},  {"bgm.WAV", "wave"},     {"bgm.ogg", "ogg"}, {"bgm.OGG", "ogg"},
        {"se\\a.ogg", "ogg"}, {"bgm.Ogg", "none"},     {"x.mp3", "none"},  {"bgm\\001", "none"},
        {"a.ogg", "none"},    {"bgm.wav.bak", "none"}, {"", "none"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ISoundLoader> loader(QZXAudio2::CreateSoundLoader(c.name));
        EXPECT_EQ(Extension(loader.get()), c.loader) << c.name;
    }
}

TEST_F(SoundLoaderTest, ArithmeticOfA16BitStereo44kWave) {
    WaveLoader loader;
    ASSERT_TRUE(loader.Load("ramp2000.wav"));
    EXPECT_EQ(loader.GetFormat().nAvgBytesPerSec, kAvg);
    EXPECT_EQ(loader.GetFormat().nBlockAlign, 4);
    EXPECT_EQ(loader.GetDataSize(), kTwoSeconds);
    EXPECT_EQ(loader.GetLengthMs(), 2000);
    // MsToBytes and BytesToMs are checked as inverses on whole seconds first; the tables below
    // cover the rounding.
    EXPECT_EQ(loader.MsToBytes(1000), 176400);
    EXPECT_EQ(loader.BytesToMs(352800), 2000);
    // Positive times are rounded down to a whole frame: 5 ms is 882 bytes, which becomes 880, and
    // 3 ms is 529.2 bytes, which becomes 528. A negative time keeps its plain product, so -5 ms
    // gives -882, and the grid check below leaves it out.
    const struct {
        int ms;
        int bytes;
    } toBytes[] = {{0, 0}, {1, 176}, {3, 528}, {5, 880}, {-5, -882}};
    for (const auto& c : toBytes) {
        EXPECT_EQ(loader.MsToBytes(c.ms), c.bytes) << c.ms << " ms";
        if (c.bytes >= 0) {
            EXPECT_EQ(c.bytes % 4, 0) << c.ms << " ms is off the frame grid";
        }
    }
    // Bytes are rounded to the nearest millisecond, not down: 88 bytes are 0.499 ms and give 0, 89
    // bytes are 0.505 ms and give 1, and 1,000 bytes are 5.67 ms and give 6.
    const struct {
        std::uint32_t bytes;
        int ms;
    } toMs[] = {{88, 0}, {89, 1}, {882, 5}, {1000, 6}, {176400, 1000}};
    for (const auto& c : toMs) {
        EXPECT_EQ(loader.BytesToMs(c.bytes), c.ms) << c.bytes << " bytes";
    }
}

TEST(SoundLoaderArithmetic, WithoutAFormatTheDivisorIsZero) {
    WaveLoader loader;
    // A loader that has read no file has a byte rate of 0. BytesToMs would divide by it and
    // answers -1 instead, and GetLengthMs passes that on. MsToBytes only multiplies by the rate,
    // so it gives 0.
    EXPECT_EQ(loader.BytesToMs(1000), -1);
    EXPECT_EQ(loader.GetLengthMs(), -1);
    EXPECT_EQ(loader.MsToBytes(1000), 0);
}

// SetLoopCount takes plays and GetLoopCount gives repeats, one fewer: 3 plays are 2 repeats. 0 and
// -1 mean endless, stored as 255, the XAudio2 value for an infinite loop. Finite counts stop at
// 254, so 300 plays cannot turn into an endless loop.
TEST(SoundLoaderArithmetic, LoopCountsAndTheirDecrement) {
    const struct {
        int plays;
        std::uint32_t count;
    } cases[] = {{0, 255}, {1, 0}, {3, 2}, {-1, 255}, {255, 254}, {256, 254}, {300, 254}};
    for (const auto& c : cases) {
        WaveLoader loader;
        loader.SetLoopCount(c.plays);
        EXPECT_EQ(loader.GetLoopCount(), c.count) << c.plays << " plays";
    }
    WaveLoader loader;
    loader.SetLoopCount(3);
    // DecrementLoopCount returns the count after the step. It stays at 0 instead of wrapping round
    // to 255, which would make a finished sound endless.
    EXPECT_EQ(loader.DecrementLoopCount(), 1u);
    EXPECT_EQ(loader.DecrementLoopCount(), 0u);
    EXPECT_EQ(loader.DecrementLoopCount(), 0u);
    loader.SetLoopCount(0);
    // The endless count is not used up by a decrement.
    EXPECT_EQ(loader.DecrementLoopCount(), 255u);
}

TEST_F(SoundLoaderTest, FormatChunkOf40BytesKeepsItsFirst18) {
    for (const char* name : {"fmt40.wav", "fmt18.wav", "ramp2000.wav"}) {
        WaveLoader loader;
        ASSERT_TRUE(loader.Load(name)) << name;
        const WAVEFORMATEX& format = loader.GetFormat();
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM) << name;
        EXPECT_EQ(format.nChannels, 2) << name;
        EXPECT_EQ(format.wBitsPerSample, 16) << name;
        EXPECT_EQ(format.cbSize, 0) << name;
    }
    WaveLoader loader;
    ASSERT_TRUE(loader.Load("fmt40.wav"));
    // The reported size is that of the chunk in the file, although only 18 bytes, the size of
    // WAVEFORMATEX, are kept as the format.
    EXPECT_EQ(loader.GetFmtChunkSize(), 40u);
    // Frame 1,000 in its place shows that the search for the data skipped all 40 bytes of the
    // format chunk and not just the 18 it kept.
    EXPECT_EQ(RampFrame(loader.GetData() + 4 * 1000), 1000u);
}

TEST_F(SoundLoaderTest, DataSizesAreWholeFrames) {
    // A size is rounded down to a multiple of the block alignment. 1,001 bytes become 1,000 at
    // alignment 4 and 996 at alignment 6. Clearing the bits of 6 - 1 would give 1,000, which is no
    // multiple of 6. Data of zero length still loads.
    const struct {
        const char* name;
        std::uint32_t dataSize;
        WORD align;
    } cases[] = {
        {"data1001.wav", 1000, 4},
        // Three channels of 16 bits: an alignment of 6, which masking would get wrong.
        {"three1001.wav", 996, 6},
        {"mono8.wav", 5513, 1},
        {"mono16_11k.wav", 6616, 2},
        // A data size past the end of the file is cut to the bytes there are.
        {"data_past_end.wav", 17640, 4},
        {"odd_list.wav", 17640, 4},
        {"after_data.wav", 17640, 4},
        {"empty_data.wav", 0, 4},
    };
    for (const auto& c : cases) {
        WaveLoader loader;
        ASSERT_TRUE(loader.Load(c.name)) << c.name;
        EXPECT_EQ(loader.GetDataSize(), c.dataSize) << c.name;
        EXPECT_EQ(loader.GetFormat().nBlockAlign, c.align) << c.name;
        // OpenStream has to arrive at the same size as Load, since loop ends and seek limits are
        // measured against it.
        WaveLoader stream;
        ASSERT_TRUE(stream.OpenStream(c.name)) << c.name;
        EXPECT_EQ(stream.GetDataSize(), c.dataSize) << c.name;
    }
}

// The messages the WAVE loader writes to the debugger output, code page 932.
const char kNoWave[] = "QZXAudio2::WaveLoader::LoadCommonProc : WAVE"
                       "\x83\x60\x83\x83\x83\x93\x83\x4E\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE7"
                       "\x82\xC8\x82\xA2";
// Expected both when there is no format chunk and when there is one the loader refuses, such as
// one with zero channels or 12-bit samples.
const char kNoFormat[] = "QZXAudio2::WaveLoader::LoadCommonProc : "
                         "\x83\x74\x83\x48\x81\x5B\x83\x7D\x83\x62\x83\x67\x83\x60\x83\x83\x83"
                         "\x93\x83\x4E\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE7\x82\xC8\x82\xA2";
const char kNoData[] = "QZXAudio2::WaveLoader::LoadCommonProc : "
                       "\x83\x66\x81\x5B\x83\x5E\x83\x60\x83\x83\x83\x93\x83\x4E\x82\xAA\x8C\xA9"
                       "\x82\xC2\x82\xA9\x82\xE7\x82\xC8\x82\xA2";
// Carries the prefix of Load, not of LoadCommonProc: it is the answer to a file that could not be
// read at all.
const char kWaveReadFailed[] = "QZXAudio2::WaveLoader::Load :"
                               "\x83\x74\x83\x40\x83\x43\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD"
                               "\x8E\xB8\x94\x73";
const char kOggReadFailed[] = "QZXAudio2::OggLoader::Load :"
                              "\x83\x74\x83\x40\x83\x43\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD"
                              "\x8E\xB8\x94\x73";

// The message shows how far the parser came. A data chunk placed before the format chunk counts as
// missing data, and an empty file as a missing WAVE chunk.
TEST_F(SoundLoaderTest, MalformedWaveFilesFailWithTheirMessage) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"bad_data_before_fmt.wav", kNoData}, {"bad_no_fmt.wav", kNoFormat},
        {"bad_no_data.wav", kNoData},         {"bad_form.wav", kNoWave},
        {"bad_channels0.wav", kNoFormat},     {"bad_align0.wav", kNoFormat},
        {"bad_bits12.wav", kNoFormat},        {"bad_float.wav", kNoFormat},
        {"bad_header.wav", kNoFormat},        {"bad_empty.wav", kNoWave},
        {"missing.wav", kWaveReadFailed},
    };
    for (const auto& c : cases) {
        WaveLoader loader;
        ::testing::internal::CaptureStderr();
        bool loaded = loader.Load(c.name);
        // The capture has to end here, because Google Test allows one stderr capture at a time and
        // another starts below for the stream.
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
        // After a failed Load neither a size nor a buffer may remain, or a caller could play
        // half-loaded data.
        EXPECT_EQ(loader.GetDataSize(), 0u) << c.name;
        EXPECT_EQ(loader.GetData(), nullptr) << c.name;
        WaveLoader stream;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(stream.OpenStream(c.name)) << c.name;
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(stream.IsStreaming()) << c.name;
    }
}

TEST_F(SoundLoaderTest, DamagedOggFilesFail) {
    for (const char* name : {"bad_cut_header.ogg", "bad_ident.ogg", "bad_empty.ogg"}) {
        OggLoader loader;
        EXPECT_FALSE(loader.Load(name)) << name;
        EXPECT_EQ(loader.GetDataSize(), 0u) << name;
        // The streaming path opens the decoder separately, so each damaged file goes through it as
        // well.
        OggLoader stream;
        EXPECT_FALSE(stream.OpenStream(name)) << name;
        EXPECT_FALSE(stream.IsStreaming()) << name;
    }
    OggLoader loader;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loader.Load("missing.ogg"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(kOggReadFailed), std::string::npos);
}

TEST_F(SoundLoaderTest, AnOggCutInsideItsAudioDecodesWhatIsThere) {
    OggLoader loader;
    // Both outcomes are accepted, since a cut file may be refused or decoded in part. If it loads,
    // the result must be whole frames and shorter than the full two seconds.
    if (loader.Load("cut_audio.ogg")) {
        EXPECT_EQ(loader.GetDataSize() % 4, 0u);
        EXPECT_LT(loader.GetDataSize(), kTwoSeconds);
    }
    OggLoader stream;
    if (stream.OpenStream("cut_audio.ogg")) {
        std::vector<BYTE> buffer(kAvg);
        // Four reads of one second ask for twice the full sound, so the reads run into the cut. No
        // result is checked; the loop has to come to an end without a crash.
        for (int i = 0; i < 4; ++i) {
            // Set anew for each read, because ReadStream overwrites the requested length with the
            // delivered one.
            std::uint32_t length = kAvg;
            if (stream.ReadStream(buffer.data(), &length) != ISoundLoader::kMore) {
                break;
            }
        }
    }
}

// Counts the entries of /proc/self/fd, so it works on Linux only. The descriptor the iterator
// itself holds is counted too, but equally before and after, so it cancels out.
int OpenDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(SoundLoaderTest, EveryStreamIsClosedExactlyOnce) {
    int before = OpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        // A failed open leaves the stream to its opener; a good one to the decoder's clear.
        OggLoader bad;
        EXPECT_FALSE(bad.OpenStream("bad_ident.ogg"));
        OggLoader good;
        EXPECT_TRUE(good.OpenStream("quiet_loud.ogg"));
        // Opening again without closing has to release the first file. If it did not, each round
        // would leave one descriptor open, 50 at the end.
        EXPECT_TRUE(good.OpenStream("quiet_loud.ogg"));
        WaveLoader wave;
        EXPECT_TRUE(wave.OpenStream("ramp2000.wav"));
        // A failed open on a loader that is already streaming must leave neither the old file nor
        // the new one open.
        EXPECT_FALSE(wave.OpenStream("bad_no_data.wav"));
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(SoundLoaderTest, OggLoadsWholeWithItsExactLength) {
    OggLoader loader;
    ASSERT_TRUE(loader.Load("quiet_loud.ogg"));
    EXPECT_FALSE(loader.IsStreaming());
    EXPECT_EQ(loader.GetFormat().nChannels, 2);
    EXPECT_EQ(loader.GetFormat().nSamplesPerSec, 44100u);
    EXPECT_EQ(loader.GetFormat().nAvgBytesPerSec, kAvg);
    EXPECT_EQ(loader.GetFormat().wBitsPerSample, 16);

    OggVorbis_File file;
    // Asks vorbisfile for the length directly, as a reference independent of the loader. ov_clear
    // also closes the file that ov_fopen opened.
    ASSERT_EQ(ov_fopen("quiet_loud.ogg", &file), 0);
    ogg_int64_t frames = ov_pcm_total(&file, -1);
    ov_clear(&file);
    EXPECT_EQ(frames, 88200);
    EXPECT_EQ(loader.GetDataSize(), static_cast<std::uint32_t>(frames) * 4);
    EXPECT_EQ(loader.GetLengthMs(), 2000);
    // The first second is quiet and the next one loud. 8,000 bytes, about 45 ms, are left out on
    // either side of the change, because lossy coding can smear the edge.
    EXPECT_LT(Rms(loader.GetData(), 0, kAvg - 8000), 100.0);
    EXPECT_GT(Rms(loader.GetData(), kAvg + 8000, kTwoSeconds), 5000.0);

    OggLoader mono;
    ASSERT_TRUE(mono.Load("mono22k.ogg"));
    EXPECT_EQ(mono.GetFormat().nChannels, 1);
    EXPECT_EQ(mono.GetFormat().nBlockAlign, 2);
    // 22,050 frames a second of 2 bytes each.
    EXPECT_EQ(mono.GetFormat().nAvgBytesPerSec, 44100u);
}

TEST_F(SoundLoaderTest, AfterOpenStreamTheStreamStartsAtTheFirstSample) {
    WaveLoader wave;
    ASSERT_TRUE(wave.OpenStream("ramp2000.wav"));
    EXPECT_TRUE(wave.IsStreaming());
    EXPECT_EQ(wave.GetPosition(), 0u);
    EXPECT_EQ(wave.GetLoopStart(), 0u);
    EXPECT_EQ(wave.GetLoopEnd(), kTwoSeconds);
    // Without a call to SetLoopCount a stream has no repeats and plays once.
    EXPECT_EQ(wave.GetLoopCount(), 0u);
    // A refused seek leaves the stream where OpenStream put it: on sound, not on the header.
    EXPECT_FALSE(wave.Seek(kTwoSeconds + 4));
    std::vector<BYTE> buffer(400);
    std::uint32_t length = 400;
    EXPECT_EQ(wave.ReadStream(buffer.data(), &length), ISoundLoader::kMore);
    EXPECT_EQ(RampFrame(buffer.data()), 0u);
    // 400 bytes are frames 0 to 99, and the last one starts at byte 396.
    EXPECT_EQ(RampFrame(buffer.data() + 396), 99u);

    // A seek to 3 ms lands on frame 132, not between two samples.
    ASSERT_TRUE(wave.Seek(static_cast<std::uint32_t>(wave.MsToBytes(3))));
    length = 8;
    EXPECT_EQ(wave.ReadStream(buffer.data(), &length), ISoundLoader::kMore);
    EXPECT_EQ(RampFrame(buffer.data()), 132u);

    WaveLoader loaded;
    ASSERT_TRUE(loaded.Load("ramp2000.wav"));
    length = 400;
    // A sound loaded whole has no stream behind it, so ReadStream says so and Seek refuses even
    // position 0.
    EXPECT_EQ(loaded.ReadStream(buffer.data(), &length), ISoundLoader::kNotStreaming);
    EXPECT_FALSE(loaded.Seek(0));
}

TEST_F(SoundLoaderTest, LoopPointsPastTheDataAreRefused) {
    WaveLoader loader;
    ASSERT_TRUE(loader.OpenStream("ramp2000.wav"));
    EXPECT_TRUE(loader.SetLoopStart(1000));
    EXPECT_FALSE(loader.SetLoopStart(2001));
    EXPECT_FALSE(loader.SetLoopStart(-1));
    // The refused values changed nothing: the start is still the 1,000 ms set first.
    EXPECT_EQ(loader.GetLoopStart(), kAvg);
    EXPECT_TRUE(loader.SetLoopEnd(1500));
    EXPECT_FALSE(loader.SetLoopEnd(2500));
    EXPECT_EQ(loader.GetLoopEnd(), 264600u);
    // 0 stands for the end of the data, not for a loop of no length.
    EXPECT_TRUE(loader.SetLoopEnd(0));
    EXPECT_EQ(loader.GetLoopEnd(), kTwoSeconds);
    EXPECT_FALSE(loader.Seek(kTwoSeconds + 4));
    // The end itself is a valid position; one frame further is refused.
    EXPECT_TRUE(loader.Seek(kTwoSeconds));
}

// One ReadStream step: the answer, the bytes delivered and the position after.
struct Step {
    // 0 where more sound follows, 1 where the read reached the end of playback.
    int result;
    std::uint32_t length;
    std::uint32_t position;
};

struct StreamCase {
    const char* name;
    // Runs once after OpenStream and before the first read, so each case starts from a stream at
    // position 0 with default loop settings.
    std::function<void(BaseSoundLoader&)> setup;
    std::uint32_t readSize;
    std::vector<Step> steps;
};

// The same rules for both loaders: a 2-second 44.1 kHz stereo sound, 352,800 bytes.
std::vector<StreamCase> StreamCases() {
    return {
        {"plain end",
         [](BaseSoundLoader& l) { l.SetLoopCount(1); },
         150000,
         {{0, 150000, 150000}, {0, 150000, 300000}, {1, 52800, kTwoSeconds}}},
        {"loop end 0 is the end of the sound",
         [](BaseSoundLoader& l) {
             l.SetLoopCount(1);
             // Moves the end away first, so that the 0 has something to undo. If it had no effect,
             // the first read would already end the sound at 176,400.
             l.SetLoopEnd(1000);
             l.SetLoopEnd(0);
         },
         176400,
         {{0, 176400, 176400}, {1, 176400, kTwoSeconds}}},
        {"two plays, repeating from 1,000 ms",
         [](BaseSoundLoader& l) {
             // The third read starts at 300,000, takes the last 52,800 bytes, wraps to 176,400 and
             // takes 97,200 more, which ends at 273,600. That spends the only repeat, so the
             // fourth read finishes with 79,200.
             l.SetLoopCount(2);
             l.SetLoopStart(1000);
         },
         150000,
         {{0, 150000, 150000}, {0, 150000, 300000}, {0, 150000, 273600}, {1, 79200, kTwoSeconds}}},
        {"endless repeats from 1,000 ms",
         [](BaseSoundLoader& l) {
             // The loop is 176,400 bytes long, so each read that wraps ends 26,400 bytes before
             // the previous one: 273,600, 247,200, 220,800, 194,400.
             l.SetLoopCount(0);
             l.SetLoopStart(1000);
         },
         150000,
         {{0, 150000, 150000},
          {0, 150000, 300000},
          {0, 150000, 273600},
          {0, 150000, 247200},
          {0, 150000, 220800},
          {0, 150000, 194400}}},
        {"a loop shorter than one read plays past its end",
         [](BaseSoundLoader& l) {
             l.SetLoopCount(0);
             l.SetLoopStart(1000);
             // The loop runs from 176,400 to 211,680. The second read takes 61,680 bytes up to its
             // end, wraps once and runs on for 88,320 to 264,720. The third starts beyond the loop
             // end, so it wraps first and ends at 326,400, as does the fourth.
             l.SetLoopEnd(1200);
         },
         150000,
         {{0, 150000, 150000}, {0, 150000, 264720}, {0, 150000, 326400}, {0, 150000, 326400}}},
        {"a position past the loop end without repeats ends at once",
         [](BaseSoundLoader& l) {
             l.SetLoopCount(1);
             // The seek comes first, while the loop end is still the end of the sound; the next
             // call then pulls the end back behind the position. The read delivers nothing and
             // leaves the position alone.
             l.Seek(264600);
             l.SetLoopEnd(1000);
         },
         150000,
         {{1, 0, 264600}}},
        {"a position past the loop end with repeats wraps at once",
         [](BaseSoundLoader& l) {
             // The wrap to 0 before the first byte uses up the one repeat. Four full reads and a
             // last one of 16,400 bytes then reach the loop end at 176,400.
             l.SetLoopCount(2);
             l.Seek(264600);
             l.SetLoopEnd(1000);
         },
         40000,
         {{0, 40000, 40000},
          {0, 40000, 80000},
          {0, 40000, 120000},
          {0, 40000, 160000},
          {1, 16400, 176400}}},
        {"a loop start at or past the loop end leaves nothing to repeat",
         [](BaseSoundLoader& l) {
             // Even with endless repeats the sound ends at 176,400, because a start at 264,600
             // leaves no bytes between it and the end to repeat.
             l.SetLoopCount(0);
             l.SetLoopStart(1500);
             l.SetLoopEnd(1000);
         },
         150000,
         {{0, 150000, 150000}, {1, 26400, 176400}}},
        {"reads are cut to whole frames",
         [](BaseSoundLoader& l) { l.SetLoopCount(1); },
         150003,
         {{0, 150000, 150000}, {0, 150000, 300000}, {1, 52800, kTwoSeconds}}},
    };
}

// Plays each case on a fresh loader made from the file name, compares read by read, then hands the
// joined bytes to check. A failed ASSERT leaves only this function, not the test that called it.
void RunStreamCases(const char* file,
                    const std::function<void(const StreamCase&, const std::vector<BYTE>&)>& check) {
    for (const StreamCase& c : StreamCases()) {
        std::unique_ptr<ISoundLoader> created(QZXAudio2::CreateSoundLoader(file));
        auto* loader = dynamic_cast<BaseSoundLoader*>(created.get());
        ASSERT_NE(loader, nullptr) << file;
        ASSERT_TRUE(loader->OpenStream(file)) << file;
        c.setup(*loader);
        std::vector<BYTE> all;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            std::vector<BYTE> buffer(c.readSize);
            // Goes in as the requested size and comes back as the delivered one; a request of
            // 150,003 comes back as 150,000.
            std::uint32_t length = c.readSize;
            int result = loader->ReadStream(buffer.data(), &length);
            const Step& want = c.steps[i];
            EXPECT_EQ(result, want.result) << file << ", " << c.name << ", read " << i;
            EXPECT_EQ(length, want.length) << file << ", " << c.name << ", read " << i;
            EXPECT_EQ(loader->GetPosition(), want.position)
                << file << ", " << c.name << ", read " << i;
            EXPECT_EQ(length % 4, 0u) << file << ", " << c.name;
            EXPECT_EQ(loader->GetPosition() % 4, 0u) << file << ", " << c.name;
            // The minimum keeps the copy inside the buffer even if a wrong length was returned,
            // which the expectations above report without stopping.
            all.insert(all.end(), buffer.begin(), buffer.begin() + std::min(length, c.readSize));
        }
        check(c, all);
    }
}

TEST_F(SoundLoaderTest, ReadStreamRulesForWave) {
    RunStreamCases("ramp2000.wav", [](const StreamCase& c, const std::vector<BYTE>& all) {
        // Has to match the name in StreamCases exactly. After a rename there the block would be
        // skipped and the test would still pass.
        if (std::string(c.name) == "two plays, repeating from 1,000 ms") {
            // Frames 0 to 88,199, then from frame 44,100 (1,000 ms) to the end.
            ASSERT_EQ(all.size(), 529200u);
            // Byte 352,796 is 88,199 * 4, the last frame before the wrap.
            EXPECT_EQ(RampFrame(&all[352796]), 88199u);
            EXPECT_EQ(RampFrame(&all[352800]), 44100u);
            EXPECT_EQ(RampFrame(&all[529196]), 88199u);
        }
        if (std::string(c.name) == "a loop shorter than one read plays past its end") {
            // The second read wraps at frame 52,920 (1,200 ms) to 44,100 and runs on.
            EXPECT_EQ(RampFrame(&all[211676]), 52919u);
            EXPECT_EQ(RampFrame(&all[211680]), 44100u);
            // The third read starts at the loop start again, having passed the loop end.
            EXPECT_EQ(RampFrame(&all[300000]), 44100u);
        }
    });
}

TEST_F(SoundLoaderTest, ReadStreamRulesForOgg) {
    RunStreamCases("quiet_loud.ogg", [](const StreamCase& c, const std::vector<BYTE>& all) {
        if (std::string(c.name) == "two plays, repeating from 1,000 ms") {
            // Silence, the tone, and after the wrap the tone again, not the silence.
            ASSERT_EQ(all.size(), 529200u);
            EXPECT_LT(Rms(all.data(), 0, kAvg - 8000), 100.0);
            EXPECT_GT(Rms(all.data(), kAvg + 8000, kTwoSeconds), 5000.0);
            // A wrap to the start of the file would put the quiet second here and fall below 100.
            EXPECT_GT(Rms(all.data(), kTwoSeconds, 529200), 5000.0);
        }
    });
}

TEST_F(SoundLoaderTest, WaveStreamsNeverReadPastTheDataChunk) {
    WaveLoader loader;
    ASSERT_TRUE(loader.OpenStream("after_data.wav"));
    loader.SetLoopCount(0);
    // The fill value marks bytes ReadStream has not written, which the last check relies on.
    std::vector<BYTE> buffer(40000, 0xEE);
    std::uint32_t length = 40000;
    // The loop wraps at the end of the data, never into the chunk after it; one wrap per
    // read, so a sound shorter than the read comes back twice.
    EXPECT_EQ(loader.ReadStream(buffer.data(), &length), ISoundLoader::kMore);
    // The data is 17,640 bytes, 4,410 frames, and two passes make 35,280 of the 40,000 requested.
    EXPECT_EQ(length, 35280u);
    EXPECT_EQ(RampFrame(&buffer[17636]), 4409u);
    EXPECT_EQ(RampFrame(&buffer[17640]), 0u);
    EXPECT_EQ(RampFrame(&buffer[35276]), 4409u);
    EXPECT_EQ(buffer[35280], 0xEE);
}

} // namespace
