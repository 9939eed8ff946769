/*
 * Generates the content that the file benchmarks compress and pack. GetContent makes it once,
 * passing a single seeded Random by reference through MakeScript, MakeImage and MakeRecords in
 * that order, then joins the results. Because they share one sequence of numbers, an extra or
 * missing draw in one maker changes everything produced after it, and with it the measured sizes.
 */
#include "bench/file/BenchContent.h"

#include "engine/file/TextConversion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace qzbench {

namespace {

// Raw mt19937 words only: the standard's distributions differ between libraries.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    // Gives 0 to n - 1; n must not be 0.
    std::uint32_t Below(std::uint32_t n) { return m_engine() % n; }

private:
    std::mt19937 m_engine;
};

// MakeScript passes two unsigned values to whichever line it picks, so a line may use at most two
// conversions, and both must take an unsigned. Lines with fewer simply ignore the rest.
const char* const kCodeLines[] = {
    "void Scene%03u()\r\n{\r\n",
    "    Wait(%u);\r\n",
    "    LoadBG(\"bg\\\\bg%02u.png\", %u);\r\n",
    "    ShowChara(%u, \"chara\\\\ch%02u_a.png\", 400.0f, 300.0f);\r\n",
    "    if (GetFlag(%u) != 0) { SetParam(%u, 1); }\r\n",
    "    PlayBGM(\"bgm\\\\%03u.ogg\", %u);\r\n",
    "}\r\n\r\n",
};

// The sizes of this table, kPhrases and kCodeLines are repeated as the literals 5, 13 and 7 in
// MakeScript; an entry added here is not picked until its literal grows too.
const char* const kNames[] = {"美咲", "悠人", "先生", "店員", "？？？"};

const char* const kPhrases[] = {
    "おはよう、",
    "今日はいい天気だね。",
    "そうだね……",
    "どうしたの？",
    "ちょっと待って！",
    "放課後、屋上で待ってる。",
    "ありがとう。",
    "本当に？",
    "信じられない。",
    "また明日。",
    "その話はもう聞いたよ。",
    "……うん。",
    "行こうか。",
};

std::vector<unsigned char> MakeScript(Random& random, std::size_t size) {
    std::vector<std::string> names;
    std::vector<std::string> phrases;
    // Converted once up front, so the loop below only joins finished byte strings.
    for (const char* name : kNames) {
        names.push_back(ConvertUtf8ToAnsi(name));
    }
    for (const char* phrase : kPhrases) {
        phrases.push_back(ConvertUtf8ToAnsi(phrase));
    }
    const std::string open = ConvertUtf8ToAnsi("【");
    const std::string close = ConvertUtf8ToAnsi("】「");
    const std::string end = ConvertUtf8ToAnsi("」");
    std::string text;
    char line[160];
    while (text.size() < size) {
        // About one line in three is dialogue, holding one to three phrases; the others are code.
        if (random.Below(3) == 0) {
            text += "    Message(" + std::to_string(random.Below(4)) + ", \"" + open +
                    names[random.Below(5)] + close;
            for (std::uint32_t n = 1 + random.Below(3); n > 0; --n) {
                text += phrases[random.Below(13)];
            }
            text += end + "\");\r\n";
        } else {
            std::snprintf(line, sizeof(line), kCodeLines[random.Below(7)], random.Below(200),
                          random.Below(60));
            text += line;
        }
    }
    // The loop overshoots by up to a line. The cut can fall inside a line or a two-byte character,
    // which is fine for data used only as bytes.
    text.resize(size);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Gradients in the upper half, flat panels below, a little noise over both.
std::vector<unsigned char> MakeImage(Random& random) {
    const int width = 800;
    const int height = 600;
    std::vector<unsigned char> image(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &image[(static_cast<std::size_t>(y) * width + x) * 4];
            unsigned b;
            unsigned g;
            unsigned r;
            if (y < height / 2) {
                // Blue climbs from 0 to 254 across the width, while green reaches only 127 at row
                // 299, since it is scaled to the full height.
                b = static_cast<unsigned>(x * 255 / width);
                g = static_cast<unsigned>(y * 255 / height);
                r = 128;
            } else {
                // Rows 300 to 599 give y / 150 of 2 or 3, so the eight panels are numbered 8 to
                // 15. The casts below keep the low byte: panel 15 has a blue of 340, stored as 84.
                unsigned panel = static_cast<unsigned>((x / 200) + (y / 150) * 4);
                b = 40 + panel * 20;
                g = 200 - panel * 15;
                r = 90;
            }
            // One pixel in eight gets 0 to 4 added to blue and green, which breaks up the
            // otherwise regular runs.
            if (random.Below(8) == 0) {
                b = (b + random.Below(5)) & 0xFF;
                g = (g + random.Below(5)) & 0xFF;
            }
            p[0] = static_cast<unsigned char>(b);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(r);
            p[3] = 0xFF;
        }
    }
    return image;
}

void PutWord(std::vector<unsigned char>& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the host's order: 0x01020304 is written as 04 03 02 01.
        out.push_back(static_cast<unsigned char>(word >> (8 * i)));
    }
}

// Instruction words with small operands and now and then a float, like compiled scenario code.
std::vector<unsigned char> MakeRecords(Random& random, std::size_t size) {
    std::vector<unsigned char> out;
    // A record is at most four words, 16 bytes, so the 64 spare bytes cover the overshoot without
    // another allocation.
    out.reserve(size + 64);
    while (out.size() < size) {
        std::uint32_t op = random.Below(40);
        PutWord(out, op);
        for (std::uint32_t n = random.Below(4); n > 0; --n) {
            if (random.Below(4) == 0) {
                float f = static_cast<float>(random.Below(8000)) / 10.0f;
                std::uint32_t bits;
                // Copies the float's bit pattern; a cast would convert the value.
                std::memcpy(&bits, &f, sizeof(bits));
                PutWord(out, bits);
            } else {
                // Operations below 10 take operands under 16 and the rest under 1000, so the high
                // bytes of these words are mostly zero.
                PutWord(out, random.Below(op < 10 ? 16 : 1000));
            }
        }
    }
    out.resize(size);
    return out;
}

} // namespace

const Content& GetContent() {
    static const Content content = [] {
        Random random(20240601);
        Content c;
        c.script = MakeScript(random, 1600 * 1024);
        c.image = MakeImage(random);
        c.records = MakeRecords(random, 1024 * 1024);
        // 1,638,400 bytes of script, 1,920,000 of image and 1,048,576 of records make 4,606,976.
        c.all = c.script;
        c.all.insert(c.all.end(), c.image.begin(), c.image.end());
        c.all.insert(c.all.end(), c.records.begin(), c.records.end());
        return c;
    }();
    return content;
}

} // namespace qzbench
