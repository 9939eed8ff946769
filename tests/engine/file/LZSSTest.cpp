/*
 * Checks the LZSS coder against streams worked out by hand, round trips and damaged input. A flag
 * byte, read from its lowest bit, announces eight items: 1 for a literal byte, 0 for a two-byte
 * match into a 4096-byte ring that starts zeroed and is first written at 4078 (0xFEE). The encoder
 * must take the longest match at each step and refuses data that does not shrink by more than 8
 * bytes. Decode and Encode below wrap the coder and free what it allocates.
 */
#include "engine/file/LZSS.h"
#include "tests/support/LzssStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <random>

namespace {

using qztest::Bytes;

Bytes Hex(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

Bytes Repeat(const std::string& unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// The decoded bytes; *ok tells whether the decoder succeeded.
Bytes Decode(const Bytes& stream, std::uint32_t unpacked, bool* ok) {
    CLZSS lzss;
    // The final true argument asks the decoder to allocate the output, which then has to be
    // released with delete[].
    unsigned char* out = nullptr;
    *ok =
        lzss.Decode(stream.data(), static_cast<std::uint32_t>(stream.size()), &out, unpacked, true);
    Bytes result;
    if (out != nullptr) {
        result.assign(out, out + unpacked);
        delete[] out;
    }
    return result;
}

// The encoded stream; empty when the encoder refuses.
Bytes Encode(const Bytes& data, bool* accepted = nullptr) {
    auto lzss = std::make_unique<CLZSS>();
    unsigned char* out = nullptr;
    std::uint32_t size = 0;
    bool ok = lzss->Encode(data.data(), &out, static_cast<std::uint32_t>(data.size()), &size, true);
    if (accepted != nullptr) {
        *accepted = ok;
    }
    Bytes result;
    if (ok) {
        result.assign(out, out + size);
    } else {
        // A refusal leaves no buffer behind, so the delete[] below acts on null and does nothing.
        EXPECT_EQ(out, nullptr);
    }
    delete[] out;
    return result;
}

TEST(LzssDecode, Vectors) {
    struct Case {
        const char* what;
        Bytes stream;
        std::uint32_t unpacked;
        bool ok;
        Bytes out;
    };
    // In a match, the first byte and the high half of the second give the ring position; the low
    // half plus 3 gives the length. EE FF is position 0xFEE, length 15 + 3 = 18. After the literal
    // x at 0xFEE the match reads bytes it has just written, giving 19 x's. FA F6 is position
    // 0xFFA, length 9: six bytes up to 0xFFF, then three from position 0.
    const Case cases[] = {
        {"literal then an overlapping match of 18", Hex({0x01, 0x78, 0xEE, 0xFF}), 19, true,
         Repeat("x", 19)},
        {"stops inside the match", Hex({0x01, 0x78, 0xEE, 0xFF}), 5, true, Repeat("x", 5)},
        {"source runs out", Hex({0x01, 0x78, 0xEE, 0xFF}), 25, false, {}},
        {"match into the zeroed ring", Hex({0x00, 0x00, 0x00}), 3, true, Bytes(3, 0)},
        {"match with b0 only", Hex({0x00, 0xEE}), 3, false, {}},
        {"eight literals", Hex({0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}), 8, true,
         qztest::ToBytes("ABCDEFGH")},
        {"match wrapping to ring position 0", Hex({0x07, 'a', 'b', 'c', 0xEE, 0xFF, 0xFA, 0xF6}),
         30, true, Repeat("abc", 10)},
        {"literal missing", Hex({0xFF, 'a'}), 2, false, {}},
        {"second flag byte missing", Hex({0xFF, 1, 2, 3, 4, 5, 6, 7, 8}), 9, false, {}},
        {"nothing wanted", Hex({0x00}), 0, true, {}},
        {"nothing wanted from nothing", {}, 0, true, {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        Bytes out = Decode(c.stream, c.unpacked, &ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        // After a failure only the result flag is compared, not any bytes.
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

TEST(LzssDecode, IntoTheCallersBufferStopsExactlyAtTheSize) {
    CLZSS lzss;
    Bytes stream = Hex({0x01, 0x78, 0xEE, 0xFF});
    unsigned char buffer[8];
    std::memset(buffer, 0xCC, sizeof(buffer));
    unsigned char* out = buffer;
    // False as the last argument means the caller supplies the buffer. The stream could give 19
    // bytes but 6 are wanted, so the match is cut short and the last two 0xCC bytes must survive.
    EXPECT_TRUE(lzss.Decode(stream.data(), 4, &out, 6, false));
    EXPECT_EQ(out, buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes({'x', 'x', 'x', 'x', 'x', 'x', 0xCC, 0xCC}));
}

TEST(LzssDecode, ImpossibleSizesAreRefusedBeforeAllocating) {
    CLZSS lzss;
    Bytes stream = Hex({0x00, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE});
    // Starts as a non-null pointer, so the check below proves that the decoder sets it to null.
    unsigned char* out = reinterpret_cast<unsigned char*>(&lzss);
    // Ten bytes can never unpack to more than 90, so the size is refused without trying to
    // allocate 4 GiB.
    EXPECT_FALSE(lzss.Decode(stream.data(), 10, &out, 0xFFFFFFFFu, true));
    EXPECT_EQ(out, nullptr);
}

TEST(LzssDecode, TheDensestGroupIsNotRefused) {
    // One flag byte and eight matches of 18: 17 bytes give 144.
    Bytes stream = {0x00};
    for (int i = 0; i < 8; ++i) {
        // Position 0xFEE, length 18. The ring holds nothing but zeros, so every match copies
        // zeros.
        stream.push_back(0xEE);
        stream.push_back(0xFF);
    }
    bool ok = false;
    Bytes out = Decode(stream, 144, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, Bytes(144, 0));
}

TEST(LzssDecode, LiteralStreamsDecodeToTheirData) {
    std::mt19937 random(5);
    Bytes data(1000);
    for (auto& b : data) {
        b = static_cast<unsigned char>(random());
    }
    Bytes stream = qztest::LiteralLzssStream(data);
    // One flag byte for every eight literals: 1000 / 8 = 125.
    EXPECT_EQ(stream.size(), 1000u + 125u);
    bool ok = false;
    EXPECT_EQ(Decode(stream, 1000, &ok), data);
    EXPECT_TRUE(ok);
}

TEST(LzssEncode, Vectors) {
    struct Case {
        const char* what;
        Bytes data;
        bool accepted;
        Bytes stream;
    };
    // Sixteen zeros would fit into one three-byte group, so that refusal comes from the input's
    // length and not from the result. From 17 bytes on, the stream must stay below the data size
    // less 8. For 17 zeros, DC FE is position 0xFDC, length 14 + 3 = 17, taken from the zeroed
    // ring. With 19 zeros one byte is left after a match of 18; a match needs at least three, so
    // it becomes a literal and the flag byte is 0x02.
    const Case cases[] = {
        {"16 bytes", Bytes(16, 0), false, {}},
        {"17 distinct bytes", qztest::ToBytes("ABCDEFGHIJKLMNOPQ"), false, {}},
        {"17 x", Repeat("x", 17), true, Hex({0x01, 0x78, 0xEE, 0xFD})},
        {"17 zeros", Bytes(17, 0), true, Hex({0x00, 0xDC, 0xFE})},
        {"18 zeros", Bytes(18, 0), true, Hex({0x00, 0xDC, 0xFF})},
        {"19 zeros", Bytes(19, 0), true, Hex({0x02, 0xDC, 0xFF, 0x00})},
        {"20 zeros", Bytes(20, 0), true, Hex({0x06, 0xDC, 0xFF, 0x00, 0x00})},
        {"40 zeros", Bytes(40, 0), true, Hex({0x00, 0xDC, 0xFF, 0xFF, 0xFF, 0x11, 0x01})},
        {"abc x 10", Repeat("abc", 10), true, Hex({0x07, 'a', 'b', 'c', 0xEE, 0xFF, 0xFA, 0xF6})},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        Bytes stream = Encode(c.data, &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(stream, c.stream) << c.what;
    }
}

Bytes RandomBytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    Bytes data(n);
    for (auto& b : data) {
        b = static_cast<unsigned char>(random());
    }
    return data;
}

TEST(LzssEncode, DataThatDoesNotShrinkIsRefused) {
    auto lzss = std::make_unique<CLZSS>();
    Bytes data = RandomBytes(4096, 1);
    unsigned char* out = reinterpret_cast<unsigned char*>(lzss.get());
    std::uint32_t size = 0;
    EXPECT_FALSE(lzss->Encode(data.data(), &out, 4096, &size, true));
    EXPECT_EQ(out, nullptr);
    // Even on a refusal the size is reported, and it has reached the budget of 4096 - 8 = 4088.
    EXPECT_GE(size, 4096u - 8);
    // Measuring only gives the same answer and writes nothing.
    unsigned char* untouched = nullptr;
    EXPECT_FALSE(lzss->Encode(data.data(), &untouched, 4096, &size, false));
    EXPECT_EQ(untouched, nullptr);
}

TEST(LzssEncode, MeasuringAndWritingIntoABufferAgree) {
    auto lzss = std::make_unique<CLZSS>();
    Bytes data = Repeat("measure me ", 50);
    const auto n = static_cast<std::uint32_t>(data.size());
    std::uint32_t measured = 0;
    unsigned char* none = nullptr;
    ASSERT_TRUE(lzss->Encode(data.data(), &none, n, &measured, false));
    // An accepted stream is shorter than n - 8, so 550 bytes of data need no more than 542 here.
    Bytes buffer(n - 8, 0xCC);
    unsigned char* into = buffer.data();
    std::uint32_t written = 0;
    // The last argument differs between the two calls: false makes Encode measure only, while
    // EncodeInto writes into the buffer it is given.
    ASSERT_TRUE(lzss->EncodeInto(data.data(), &into, n, &written, false));
    EXPECT_EQ(written, measured);
    buffer.resize(written);
    EXPECT_EQ(buffer, Encode(data));
    unsigned char* allocated = nullptr;
    // With true, EncodeInto allocates the buffer itself and the caller must delete[] it.
    ASSERT_TRUE(lzss->EncodeInto(data.data(), &allocated, n, &written, true));
    EXPECT_EQ(Bytes(allocated, allocated + written), buffer);
    delete[] allocated;
}

TEST(LzssEncode, SameInputSameBytes) {
    Bytes data = Repeat("determinism ", 30);
    data.resize(data.size() - 5);
    Bytes first = Encode(data);
    // An encoder built over dirty memory: its working state starts as garbage.
    {
        auto storage = std::make_unique<unsigned char[]>(sizeof(CLZSS));
        std::memset(storage.get(), 0xA5, sizeof(CLZSS));
        // Without parentheses after the type, members that have no initializer keep the 0xA5
        // bytes. The output must not depend on them.
        CLZSS* dirty = new (storage.get()) CLZSS;
        unsigned char* out = nullptr;
        std::uint32_t size = 0;
        dirty->Encode(data.data(), &out, static_cast<std::uint32_t>(data.size()), &size, true);
        EXPECT_EQ(Bytes(out, out + size), first);
        delete[] out;
        // An object made by placement new needs its destructor called by hand; the unique_ptr
        // releases only the raw bytes.
        dirty->~CLZSS();
    }
    EXPECT_EQ(Encode(data), first);
}

std::vector<std::pair<std::string, Bytes>> Corpus() {
    std::vector<std::pair<std::string, Bytes>> corpus;
    corpus.emplace_back("zeros 17", Bytes(17, 0));
    corpus.emplace_back("zeros 64 KiB", Bytes(65536, 0));
    std::string text;
    const char* lines[] = {
        "void Initialize() { SetWindow(0, 12, 600); }\r\n",
        "\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x76\r\n",
        "int x = GetRandInt(0, 10); if (x > 5) Wait(30);\r\n",
        "\x96\xBC\x91\x4F\x82\xCD\x82\xDC\x82\xBE\x96\xB3\x82\xA2\x81\x42\r\n",
    };
    std::mt19937 random(3);
    while (text.size() < 20000) {
        text += lines[random() % 4];
    }
    corpus.emplace_back("script text", qztest::ToBytes(text));
    Bytes periodic;
    for (int i = 0; i < 9000; ++i) {
        // 251 is prime, so i * 7 runs through all 251 values before repeating.
        periodic.push_back(static_cast<unsigned char>((i * 7) % 251));
    }
    corpus.emplace_back("period 251, longer than the ring", periodic);
    // Runs that straddle ring position 4095/0 as the window moves over it.
    Bytes straddle(4078 + 40, 'q');
    // Data index i lands at ring position (4078 + i) % 4096, so index 4114 falls on position 0.
    // This pattern starts at 4070 and runs across that point.
    for (std::size_t i = 4070; i < straddle.size(); ++i) {
        straddle[i] = static_cast<unsigned char>('a' + i % 5);
    }
    straddle.insert(straddle.end(), straddle.begin() + 4070, straddle.begin() + 4100);
    corpus.emplace_back("across the ring's end", straddle);
    // The sizes include one just below, one at and one just above the ring's 4096 bytes.
    for (std::size_t n : {100u, 4095u, 4096u, 4097u, 8200u, 65536u}) {
        Bytes mixed = RandomBytes(n, static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; ++i) {
            // Blocks of 13 bytes alternate between a 0, 1, 2 pattern and random bytes, so matches
            // and literals are mixed.
            if ((i / 13) % 2 == 0) {
                mixed[i] = static_cast<unsigned char>(i % 3);
            }
        }
        corpus.emplace_back("mixed " + std::to_string(n), mixed);
    }
    return corpus;
}

TEST(LzssEncode, RoundTripsAndTakesTheLongestMatchEverywhere) {
    for (const auto& [name, data] : Corpus()) {
        bool accepted = false;
        Bytes stream = Encode(data, &accepted);
        if (!accepted) {
            ADD_FAILURE() << name << " was refused";
            // A refusal counts as a failure, but the rest of the corpus is still tried.
            continue;
        }
        EXPECT_LT(stream.size(), data.size() - 8) << name;
        bool ok = false;
        EXPECT_EQ(Decode(stream, static_cast<std::uint32_t>(data.size()), &ok), data) << name;
        EXPECT_TRUE(ok) << name;
        // A stream with needlessly short matches would still decode correctly, so the round trip
        // alone could not show this.
        EXPECT_EQ(qztest::CheckLongestMatches(stream, data), "") << name;
    }
}

TEST(LzssEncode, The17ByteBoundary) {
    // Every source byte must reach the stream, or the encoder refuses for its 9-byte budget.
    for (unsigned seed = 0; seed < 200; ++seed) {
        Bytes data = RandomBytes(17, seed);
        for (auto& b : data) {
            // With only the values 0 and 1, matches are frequent, yet the stream still comes close
            // to the budget.
            b &= 1;
        }
        bool accepted = false;
        Bytes stream = Encode(data, &accepted);
        // Either answer is allowed for a given seed; only accepted streams are checked, against 17
        // - 8 = 9.
        if (accepted) {
            EXPECT_LT(stream.size(), 9u);
            bool ok = false;
            EXPECT_EQ(Decode(stream, 17, &ok), data) << seed;
            EXPECT_EQ(qztest::CheckLongestMatches(stream, data), "") << seed;
        }
    }
}

} // namespace
