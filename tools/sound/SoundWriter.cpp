/*
 * Turns short text descriptions into segments, renders these to interleaved 16-bit samples, and
 * packs the samples into a WAVE or Ogg Vorbis file held in a string. ParseSegments fills the list
 * that Render walks; EncodeWave and EncodeOgg both call Render, and EncodeOgg passes the samples
 * on to EncodeOggSamples, which also takes samples from elsewhere. Nothing here touches the disk.
 * Functions that can fail return false and put the reason in the error string.
 */
#include "tools/sound/SoundWriter.h"

#include "tools/common/ToolArgs.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <sstream>

namespace qztools::sound {

namespace {

// Accepts text only if strtod consumes all of it and the value is finite and not negative, so
// "12x", "nan" and "-1" fail. On failure *out keeps its old value.
bool ParseNumber(const std::string& text, double* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0.0) {
        return false;
    }
    *out = value;
    return true;
}

// Appends the low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Writes id, size and body. The size is passed apart from the body so that a header can claim a
// length the body does not have. An odd body gets a padding byte that the size does not count: a
// 5-byte body declared as 5 takes 8 + 5 + 1 = 14 bytes.
void PutChunk(std::string& out, const char* id, const std::string& body, std::uint32_t declared) {
    out.append(id, 4);
    Put32(out, declared);
    out += body;
    if (body.size() % 2 != 0) {
        out.push_back('\0');
    }
}

} // namespace

// The first field names the kind and the rest must be numbers. Segments are appended only after
// every check has passed, so a failure leaves *out unchanged.
bool ParseSegments(const std::string& text, std::vector<Segment>* out, std::string* error) {
    std::vector<std::string> parts = SplitFields(text, ':');
    auto fail = [&](const char* why) {
        *error = "bad segment \"" + text + "\": " + why;
        return false;
    };
    if (parts.empty()) {
        return fail("empty");
    }
    std::vector<double> numbers;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        double value = 0.0;
        if (!ParseNumber(parts[i], &value)) {
            return fail("expected a number that is not negative");
        }
        numbers.push_back(value);
    }
    const std::string& kind = parts[0];
    if (kind == "tone" || kind == "silence" || kind == "ramp") {
        std::size_t most = kind == "tone" ? 3 : 1;
        if (numbers.empty() || numbers.size() > most) {
            return fail(kind == "tone" ? "tone:MS[:HZ[:AMP]]" : "needs exactly MS");
        }
        // Starts from the defaults in Segment, and only the numbers given replace them: "tone:250"
        // is 250 ms at 1000 Hz and amplitude 0.5.
        Segment segment;
        segment.kind = kind == "tone"   ? Segment::Kind::Tone
                       : kind == "ramp" ? Segment::Kind::Ramp
                                        : Segment::Kind::Silence;
        segment.ms = numbers[0];
        if (numbers.size() > 1) {
            segment.hz = numbers[1];
        }
        if (numbers.size() > 2) {
            segment.amplitude = numbers[2];
        }
        // With at most 1 here, the product with 32767 in Render fits a 16-bit sample.
        if (segment.amplitude > 1.0) {
            return fail("amplitude above 1");
        }
        out->push_back(segment);
        return true;
    }
    if (kind == "bursts") {
        // The count must be whole, so "bursts:2.5:100:50" is refused. A count of 0 passes and
        // appends nothing.
        if (numbers.size() < 3 || numbers.size() > 5 || numbers[0] != std::floor(numbers[0])) {
            return fail("bursts:N:ON_MS:OFF_MS[:HZ[:AMP]]");
        }
        Segment tone;
        tone.ms = numbers[1];
        if (numbers.size() > 3) {
            tone.hz = numbers[3];
        }
        if (numbers.size() > 4) {
            tone.amplitude = numbers[4];
        }
        if (tone.amplitude > 1.0) {
            return fail("amplitude above 1");
        }
        Segment gap;
        gap.kind = Segment::Kind::Silence;
        gap.ms = numbers[2];
        // Each tone brings its gap, the last one included: "bursts:2:100:50" appends tone 100,
        // silence 50, tone 100, silence 50, which is 300 ms.
        for (int i = 0; i < static_cast<int>(numbers[0]); ++i) {
            out->push_back(tone);
            out->push_back(gap);
        }
        return true;
    }
    return fail("unknown kind (tone, silence, ramp, bursts)");
}

// At 44100 Hz, 10 ms gives 441 frames and 1 ms gives 44, from 44.1. Each segment is rounded by
// itself, so many short ones can add up to a slightly different length than one long one.
std::uint64_t SegmentFrames(const Segment& segment, int rate) {
    return static_cast<std::uint64_t>(std::llround(segment.ms * rate / 1000.0));
}

std::vector<std::int16_t> Render(const Signal& signal) {
    std::vector<std::int16_t> samples;
    // Runs on across segments, unlike i below, which restarts in each. Ramps use it, so a ramp
    // after a silence starts at its position in the whole sound.
    std::uint64_t frame = 0;
    const int channels = signal.channels;
    for (const Segment& segment : signal.segments) {
        std::uint64_t frames = SegmentFrames(segment, signal.rate);
        for (std::uint64_t i = 0; i < frames; ++i, ++frame) {
            for (int c = 0; c < channels; ++c) {
                std::int16_t value = 0;
                switch (segment.kind) {
                case Segment::Kind::Silence:
                    break;
                case Segment::Kind::Tone: {
                    // Time counts from the start of the segment, so each tone begins at phase
                    // zero.
                    double t = static_cast<double>(i) / signal.rate;
                    double x =
                        segment.amplitude * std::sin(2.0 * std::numbers::pi * segment.hz * t);
                    value = static_cast<std::int16_t>(std::lround(x * 32767.0));
                    break;
                }
                case Segment::Kind::Ramp:
                    // Frame 40000 gives 7232 in even channels and 1 in odd ones; together, 1 *
                    // 32768 + 7232 gives the frame back.
                    value = static_cast<std::int16_t>(c % 2 == 0 ? frame % 32768
                                                                 : (frame / 32768) % 32768);
                    break;
                }
                samples.push_back(value);
            }
        }
    }
    return samples;
}

// Builds every chunk as its own string and joins them last, which lets the options reorder, drop
// or falsify chunks without affecting the others. *out is cleared only after the option checks, so
// a refusal leaves it alone.
bool EncodeWave(const Signal& signal, const WaveOptions& options, std::string* out,
                std::string* error) {
    if (options.bits != 8 && options.bits != 16) {
        *error = "bits must be 8 or 16";
        return false;
    }
    if (options.fmtSize != 16 && options.fmtSize != 18 && options.fmtSize != 40) {
        *error = "the format chunk is 16, 18 or 40 bytes";
        return false;
    }
    if (options.formType.size() != 4) {
        *error = "a form type has four characters";
        return false;
    }
    if (signal.channels < 1 || signal.channels > 65535 || signal.rate < 1) {
        *error = "channels and rate must be positive";
        return false;
    }
    const std::vector<std::int16_t> samples = Render(signal);
    std::string data;
    for (std::int16_t sample : samples) {
        if (options.bits == 8) {
            // 8-bit WAVE samples are unsigned with 128 as the middle: -32768 becomes 0, 0 becomes
            // 128 and 32767 becomes 255.
            data.push_back(static_cast<char>((sample >> 8) + 128));
        } else {
            Put16(data, static_cast<std::uint16_t>(sample));
        }
    }
    // Comes after the conversion because the length is in bytes, not samples, and may end in the
    // middle of a frame.
    if (options.dataBytes) {
        data.resize(*options.dataBytes, '\0');
    }

    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400. Both
    // come from the signal and the real bit depth, so overriding header fields does not change the
    // byte rate.
    const std::uint32_t align = static_cast<std::uint32_t>(signal.channels * options.bits / 8);
    std::string fmt;
    // 0xFFFE is the tag of the extensible format and 1 that of plain PCM.
    Put16(fmt, static_cast<std::uint32_t>(
                   options.tagField.value_or(options.fmtSize == 40 ? 0xFFFE : 1)));
    Put16(fmt, static_cast<std::uint32_t>(options.channelsField.value_or(signal.channels)));
    Put32(fmt, static_cast<std::uint32_t>(signal.rate));
    Put32(fmt, align * static_cast<std::uint32_t>(signal.rate));
    Put16(fmt, static_cast<std::uint32_t>(options.alignField.value_or(static_cast<int>(align))));
    Put16(fmt, static_cast<std::uint32_t>(options.bitsField.value_or(options.bits)));
    if (options.fmtSize >= 18) {
        // The size of the extension that follows: none in the 18-byte form, 22 bytes in the
        // 40-byte form.
        Put16(fmt, options.fmtSize == 40 ? 22 : 0);
    }
    // These fields add 2 + 4 + 16 bytes to the 18 already written, which makes 40.
    if (options.fmtSize == 40) {
        Put16(fmt, static_cast<std::uint32_t>(options.bits)); // valid bits
        Put32(fmt, signal.channels == 1 ? 0x4u : 0x3u);       // speaker mask
        static const unsigned char kPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.append(reinterpret_cast<const char*>(kPcm), sizeof kPcm);
    }

    std::string body = options.formType;
    std::string fmtChunk;
    if (!options.omitFmt) {
        PutChunk(fmtChunk, "fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
    }
    std::string dataChunk;
    if (!options.omitData) {
        // Only the declared size grows: 1000 bytes with declareExtra 500 claim 1500, while 1000
        // follow. The sum is 32-bit and wraps around.
        PutChunk(dataChunk, "data", data,
                 static_cast<std::uint32_t>(data.size()) + options.declareExtra);
    }
    std::string list;
    if (options.oddListChunk) {
        PutChunk(list, "LIST", "INFOx", 5);
    }
    // Omitted chunks are empty strings here, so joining them adds nothing. The list stays in the
    // middle in both orders.
    if (options.dataBeforeFmt) {
        body += dataChunk + list + fmtChunk;
    } else {
        body += fmtChunk + list + dataChunk;
    }
    if (options.chunkAfterData) {
        PutChunk(body, "junk", std::string(64, '\x55'), 64);
    }
    out->clear();
    // The outer size counts the form type and all chunks as really written, padding included, but
    // not its own 8 header bytes. An inflated data size therefore does not show in it.
    PutChunk(*out, "RIFF", body, static_cast<std::uint32_t>(body.size()));
    return true;
}

// Checks the limits before rendering, so a refused signal costs no work. EncodeOggSamples repeats
// them for callers that come to it directly.
bool EncodeOgg(const Signal& signal, const OggOptions& options, std::string* out,
               std::string* error) {
    if (signal.channels < 1 || signal.channels > 8 || signal.rate < 1000) {
        *error = "Ogg needs 1 to 8 channels and a rate of at least 1000 Hz";
        return false;
    }
    return EncodeOggSamples(Render(signal), signal.channels, signal.rate, options, out, error);
}

// Feeds the samples to libvorbis in pieces and gathers the finished Ogg pages in *out. The order
// is fixed: set up the encoder, write the three headers, alternate input and output until the end
// is marked, flush, then release.
bool EncodeOggSamples(const std::vector<std::int16_t>& samples, int channels, int rate,
                      const OggOptions& options, std::string* out, std::string* error) {
    if (channels < 1 || channels > 8 || rate < 1000) {
        *error = "Ogg needs 1 to 8 channels and a rate of at least 1000 Hz";
        return false;
    }
    // Carries only the channels and rate; its segment list stays empty.
    Signal signal;
    signal.channels = channels;
    signal.rate = rate;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, signal.channels, signal.rate, options.quality) != 0) {
        // Only info has been set up at this point, so it is all there is to release.
        vorbis_info_clear(&info);
        *error = "libvorbisenc refuses these channels, rate and quality";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "qzsound");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, options.serial);

    out->clear();
    auto writePage = [&](const ogg_page& page) {
        out->append(reinterpret_cast<const char*>(page.header), page.header_len);
        out->append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // Vorbis requires these three packets first and in this order: identification, comment,
    // codebooks.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces out pages that are not full, so that the first audio packet starts on a new
    // page, as the format demands.
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage(page);
    }

    // Samples that do not fill a last frame are dropped: 7 samples in 2 channels make 3 frames.
    const std::size_t frames = samples.size() / signal.channels;
    const std::size_t chunk = 1024;
    std::size_t done = 0;
    bool finished = false;
    while (!finished) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass takes 0, which leads to the end
        // mark.
        std::size_t take = std::min(chunk, frames - done);
        if (take == 0) {
            // Writing zero frames tells libvorbis that the input has ended, so it can encode what
            // it still holds and mark the last packet.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(take));
            for (std::size_t i = 0; i < take; ++i) {
                for (int c = 0; c < signal.channels; ++c) {
                    // libvorbis wants one float array per channel, so the interleaved samples are
                    // split up and scaled to -1 up to just under 1.
                    buffer[c][i] = samples[(done + i) * signal.channels + c] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(take));
            done += take;
        }
        // One piece of input may complete no block or several, so blocks are drawn until the
        // encoder needs more input.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            // Packets pass through the bitrate manager, and the loop below collects those it
            // releases.
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page) != 0) {
                        finished = true;
                    }
                }
            }
        }
        // Ends the loop after the end mark even if no last page has come out yet; the flush below
        // writes what the stream still holds.
        if (take == 0) {
            finished = true;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage(page);
    }
    // Released in reverse order of setup: the block depends on the encoder state, and that state
    // on info, so info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace qztools::sound
