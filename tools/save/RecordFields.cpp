/*
 * Turns the records of a loaded save container into indented text, and extracts the SnapImage
 * record as a PPM picture. DumpContainerFields picks a reader by record name and hands it a stream
 * over that record's payload; the reader consumes fields in stored order and appends lines to the
 * output. The order of the reads is therefore the record layout, and moving one shifts every field
 * after it. Counts are checked against the bytes left before they drive a loop or an allocation. A
 * failed check throws read_error, which ends that record but not the dump.
 */
#include "tools/save/RecordFields.h"

#include "engine/file/BitVector.h"
#include "platform/win32/CodePage.h"
#include "tools/save/SaveContainerWriter.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>
#include <map>

namespace qztools {

namespace {

using In = SaveDataLoader3::save_istream;

// The 64-bit parameter holds both signed and unsigned 32-bit fields without changing their value,
// so 0xFFFFFFFF prints as 4294967295 when read unsigned and as -1 when read signed.
std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// Each index brings its own leading space, so callers write "set" directly before the result: bits
// 0 and 2 give " 0 2", and an empty set gives " none".
std::string SetBits(const boost::dynamic_bitset<>& bits) {
    std::string text;
    for (auto i = bits.find_first(); i != boost::dynamic_bitset<>::npos; i = bits.find_next(i)) {
        text += " " + Number(static_cast<std::int64_t>(i));
    }
    return text.empty() ? " none" : text;
}

// Throws the same exception type that DumpContainerFields and SnapImagePpm catch, so a failed
// check becomes their error text.
void Need(bool ok, const std::string& what) {
    if (!ok) {
        throw SaveDataLoader3::read_error(what);
    }
}

void Config(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // Room is kept for the screen mode word after the pairs, and the first test keeps the
    // subtraction from going below zero. With 20 bytes left, (20 - 4) / 8 allows 2 pairs. Dividing
    // the space avoids the overflow that multiplying the count could cause.
    Need(in.GetRemaining() >= 4 && count <= (in.GetRemaining() - 4) / 8,
         Number(count) + " pairs do not fit the payload");
    out += "  pairs " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        // Index and value are read in separate statements because the operands of one long +
        // expression have no fixed order of evaluation. The other readers with several fields on a
        // line do the same.
        const auto index = QZLib::ReadLE<std::int32_t>(in);
        const auto value = QZLib::ReadLE<std::int32_t>(in);
        out += "  value " + Number(index) + " = " + Number(value) + "\n";
    }
    out += "  screen mode " + Number(QZLib::ReadLE<std::int32_t>(in)) + "\n";
}

void CGShown(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::int32_t>(in);
    // Every name takes at least its 0 byte, so there cannot be more names than bytes. A negative
    // count passes, prints as it is and reads no names; what follows it is then reported as bytes
    // more.
    Need(count <= 0 || static_cast<std::uint32_t>(count) <= in.GetRemaining(),
         Number(count) + " names do not fit the payload");
    out += "  names " + Number(count) + "\n";
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        QZLib::ReadCString(name, in);
        out += "  name " + qzplatform::Cp932ToUtf8(name) + "\n";
    }
}

void Readed(In& in, std::string& out) {
    // There is no count: file nodes follow one another until the payload is used up, so stray
    // bytes at the end are read as the start of another node. A file stored twice gives two lines.
    while (in.GetRemaining() != 0) {
        std::string file;
        QZLib::ReadCString(file, in);
        boost::dynamic_bitset<> bits;
        ReadBitVector(bits, in);
        const auto flag = QZLib::ReadLE<std::uint8_t>(in);
        out += "  file " + qzplatform::Cp932ToUtf8(file) + ": " +
               Number(static_cast<std::int64_t>(bits.size())) + " bits, set" + SetBits(bits) +
               "; flag " + Number(flag) + "\n";
    }
}

void GameFlags(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // Rounded up to whole bytes, so 9 flags take 2. The sum is made in 64 bits because in 32 bits
    // 0xFFFFFFFF + 7 would wrap to 6 and ask for 0 bytes.
    const std::uint64_t bytes = (static_cast<std::uint64_t>(count) + 7) / 8;
    Need(bytes <= in.GetRemaining(), Number(count) + " flags do not fit the payload");
    const unsigned char* p = in.Skip(static_cast<std::uint32_t>(bytes));
    // Allocated only after the check, so a wild count cannot ask for a huge bitset.
    boost::dynamic_bitset<> flags(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Flags are packed lowest bit first: flag 10 is bit 2 of byte 1.
        flags[i] = (p[i / 8] >> (i % 8) & 1) != 0;
    }
    out += "  flags " + Number(count) + ", set" + SetBits(flags) + "\n";
}

void GameParameter(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // Four bytes a value, so 10 bytes left allow at most 2.
    Need(count <= in.GetRemaining() / 4, Number(count) + " values do not fit the payload");
    out += "  count " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        out += "  parameter " + Number(i) + " = " + Number(QZLib::ReadLE<std::int32_t>(in)) + "\n";
    }
}

std::string Text(const std::string& cp932) {
    return qzplatform::Cp932ToUtf8(cp932);
}

std::string CString(In& in) {
    std::string text;
    QZLib::ReadCString(text, in);
    return Text(text);
}

// The shortest text that reads back as the same float.
std::string Float(float value) {
    char text[32];
    // to_chars writes no closing 0, so the string is built from the end pointer it returns. The
    // shortest form of a float fits well within 32 characters.
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// Takes the stored word as the float's bits with no numeric conversion.
float ReadFloat(In& in) {
    return std::bit_cast<float>(QZLib::ReadLE<std::uint32_t>(in));
}

// The pixels are not owned: the pointer leads into the bytes the stream runs over, so it must be
// used while the save data is alive.
struct SnapPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bytes = 0;
    const unsigned char* pixels = nullptr;
};

// The size and the pixels of a SnapImage record, read in place.
SnapPixels ReadSnapPixels(In& in) {
    SnapPixels snap;
    snap.width = QZLib::ReadLE<std::int32_t>(in);
    snap.height = QZLib::ReadLE<std::int32_t>(in);
    // Negative sizes have to go first, since the casts below would turn them into huge unsigned
    // numbers.
    Need(snap.width >= 0 && snap.height >= 0,
         "size " + Number(snap.width) + " x " + Number(snap.height));
    // Three bytes a pixel: 800 x 600 gives 1440000. Even two sides of 2^31 - 1 stay below 2^64, so
    // the product cannot wrap and slip through the check. A side of 0 gives no pixels and is
    // accepted.
    const std::uint64_t bytes = std::uint64_t(snap.width) * std::uint64_t(snap.height) * 3;
    Need(bytes <= in.GetRemaining(),
         Number(snap.width) + " x " + Number(snap.height) + " pixels do not fit the payload");
    snap.bytes = static_cast<std::uint32_t>(bytes);
    // Moves past the pixels as well, which leaves the stream at the file flag for SnapImage.
    snap.pixels = in.Skip(snap.bytes);
    return snap;
}

void SnapImage(In& in, std::string& out) {
    const SnapPixels snap = ReadSnapPixels(in);
    const auto flag = QZLib::ReadLE<std::uint8_t>(in);
    const std::string name = CString(in);
    out += "  size " + Number(snap.width) + " x " + Number(snap.height) + ", " +
           Number(snap.bytes) + " pixel bytes\n";
    out += "  file flag " + Number(flag) + ", name " + name + "\n";
}

void Log(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::int32_t>(in);
    // Each entry takes at least its four 0 bytes.
    Need(count <= 0 || static_cast<std::uint32_t>(count) <= in.GetRemaining() / 4,
         Number(count) + " entries do not fit the payload");
    out += "  entries " + Number(count) + "\n";
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = CString(in);
        const std::string key = CString(in);
        const std::string text = CString(in);
        const std::string voice = CString(in);
        out += "  entry " + Number(i) + ": name " + name + ", key " + key + ", text " + text +
               ", voice " + voice + "\n";
    }
}

// A virtual machine's code pointer: its levels, outermost first.
void CodePointer(In& in, std::string& out) {
    const auto levels = QZLib::ReadLE<std::uint32_t>(in);
    // At least a 0 byte and four words a level.
    Need(levels <= in.GetRemaining() / 17, Number(levels) + " levels do not fit the payload");
    out += "  levels " + Number(levels) + "\n";
    // At least one level is read even when the count is 0. Without this the fields of that level
    // would be taken for whatever follows the code pointer.
    for (std::uint32_t level = 0; level < std::max<std::uint32_t>(levels, 1); ++level) {
        const std::string name = CString(in);
        const auto offset = QZLib::ReadLE<std::uint32_t>(in);
        const auto depth = QZLib::ReadLE<std::uint32_t>(in);
        // Checked inside the loop because each level carries its own call count, and the space
        // left shrinks with every level.
        Need(depth <= in.GetRemaining() / 4,
             "a call stack of " + Number(depth) + " entries does not fit the payload");
        std::string calls;
        for (std::uint32_t i = 0; i < depth; ++i) {
            calls += " " + Number(QZLib::ReadLE<std::uint32_t>(in));
        }
        const auto pending = QZLib::ReadLE<std::uint32_t>(in);
        const auto reserved = QZLib::ReadLE<std::uint32_t>(in);
        const auto armed = QZLib::ReadLE<std::uint8_t>(in);
        // The reserved word is mentioned only when it is not 0, which keeps the usual line short.
        out += "  level " + Number(level) + ": code " + name + ", offset " + Number(offset) +
               ", calls" + (calls.empty() ? " none" : calls) + ", pending call " + Number(pending) +
               (armed != 0 ? " armed" : " off") +
               (reserved != 0 ? ", reserved " + Number(reserved) : "") + "\n";
    }
}

// The code pointer, the wait counter and the 256 stack words of a virtual machine.
void MachineCore(In& in, std::string& out) {
    CodePointer(in, out);
    out += "  wait " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
    std::string stack;
    // All 256 words are consumed, 1024 bytes, but only those other than 0 are printed, each with
    // its index: " [3]=7".
    for (int i = 0; i < 256; ++i) {
        const auto value = QZLib::ReadLE<std::int32_t>(in);
        if (value != 0) {
            stack += " [" + Number(i) + "]=" + Number(value);
        }
    }
    out += "  stack" + (stack.empty() ? std::string(" all 0") : stack) + "\n";
}

// A fixed run of fields surrounds the machine block, and the rest of the payload is left
// undecoded.
void NovelSystem(In& in, std::string& out) {
    out += "  wait kind " + Number(QZLib::ReadLE<std::int32_t>(in)) + "\n";
    out += "  message number " + Number(QZLib::ReadLE<std::int32_t>(in)) + "\n";
    out += "  scenario " + CString(in) + "\n";
    out += "  button mask " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
    for (int i = 1; i <= 3; ++i) {
        const std::string script = CString(in);
        const auto flag = QZLib::ReadLE<std::uint8_t>(in);
        out +=
            "  system dialog " + Number(i) + ": script " + script + ", flag " + Number(flag) + "\n";
    }
    MachineCore(in, out);
    out += "  timed wait " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
    out += "  machine message number " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
    out += "  flags " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
    // The size is printed before the skip, which brings the remaining count to 0. Skipping also
    // keeps DumpContainerFields from reporting these bytes as left over.
    out += "  member records " + Number(in.GetRemaining()) + " bytes\n";
    in.Skip(in.GetRemaining());
}

void SceneManager(In& in, std::string& out) {
    MachineCore(in, out);
    out += "  restart address " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
}

// One music track or loop-effect slot.
void Music(In& in, std::string& out, const std::string& what) {
    const auto loops = QZLib::ReadLE<std::int32_t>(in);
    const auto startMs = QZLib::ReadLE<std::int32_t>(in);
    const auto loopStartMs = QZLib::ReadLE<std::int32_t>(in);
    const auto playing = QZLib::ReadLE<std::uint32_t>(in);
    const float fadeTotal = ReadFloat(in);
    const float fadeStep = ReadFloat(in);
    const float fadeDirection = ReadFloat(in);
    const auto framesLeft = QZLib::ReadLE<std::int32_t>(in);
    const float current = ReadFloat(in);
    const float target = ReadFloat(in);
    const auto volumeIndex = QZLib::ReadLE<std::int32_t>(in);
    const auto maxVolumeIndex = QZLib::ReadLE<std::int32_t>(in);
    const std::string file = CString(in);
    out += "  " + what + ": file " + file + ", loops " + Number(loops) + ", start " +
           Number(startMs) + " ms, loop start " + Number(loopStartMs) + " ms, playing " +
           Number(playing) + ", fade total " + Float(fadeTotal) + ", step " + Float(fadeStep) +
           ", direction " + Float(fadeDirection) + ", frames left " + Number(framesLeft) +
           ", volume " + Float(current) + " to " + Float(target) + ", volume index " +
           Number(volumeIndex) + ", max volume index " + Number(maxVolumeIndex) + "\n";
}

// Twelve words and a 0 byte.
constexpr std::uint32_t kMinMusicRecord = 49;

// Both tracks are read whatever the current track word says; that word is printed without a range
// check.
void BGM(In& in, std::string& out) {
    out += "  current track " + Number(QZLib::ReadLE<std::uint32_t>(in)) + "\n";
    Music(in, out, "track 0");
    Music(in, out, "track 1");
}

void LoopSE(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // With 100 bytes left, 100 / 49 allows at most 2 slots. Longer file names can still exhaust
    // the payload sooner, so this bounds the loop but does not prove that the slots fit.
    Need(count <= in.GetRemaining() / kMinMusicRecord,
         Number(count) + " slots do not fit the payload");
    out += "  slots " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        Music(in, out, "slot " + Number(i));
    }
}

void SE(In& in, std::string& out) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // A 0 byte and two words a channel.
    Need(count <= in.GetRemaining() / 9, Number(count) + " channels do not fit the payload");
    out += "  channels " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string file = CString(in);
        const auto volumeIndex = QZLib::ReadLE<std::uint32_t>(in);
        const auto maxVolumeIndex = QZLib::ReadLE<std::uint32_t>(in);
        out += "  channel " + Number(i) + ": file " + file + ", volume index " +
               Number(volumeIndex) + ", max volume index " + Number(maxVolumeIndex) + "\n";
    }
}

// Each window: i32 id, the script name with its 0, u8 visible, x, y, z, i32 layer.
void WindowManager(In& in, std::string& out) {
    // Id 4, an empty name's 0 byte 1, visible 1, three floats 12 and layer 4 add up to 22.
    constexpr std::uint32_t kShortestWindow = 22;
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    Need(count <= in.GetRemaining() / kShortestWindow,
         Number(count) + " windows do not fit the payload");
    out += "  windows " + Number(count) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto id = QZLib::ReadLE<std::int32_t>(in);
        std::string script;
        QZLib::ReadCString(script, in);
        const auto visible = QZLib::ReadLE<std::uint8_t>(in);
        const float x = ReadFloat(in);
        const float y = ReadFloat(in);
        const float z = ReadFloat(in);
        const auto layer = QZLib::ReadLE<std::int32_t>(in);
        out += "  window " + Number(id) + " " + qzplatform::Cp932ToUtf8(script) + " visible " +
               Number(visible) + " at " + Float(x) + ", " + Float(y) + ", " + Float(z) +
               " layer " + Number(layer) + "\n";
    }
}

} // namespace

// Returns false if at least one record fails to read, but still goes through all of them. The
// error keeps the first failure only and is not touched when everything reads. Lines a reader
// appended before failing stay in the output.
bool DumpContainerFields(const SaveDataLoader3::SaveData& data, std::string& out,
                         std::string& error) {
    // Matched by name alone, so records that differ only in their id share a reader. A new record
    // type needs its function and an entry here.
    static const std::map<std::string, std::function<void(In&, std::string&)>> kReaders = {
        {"Config", Config},
        {"CGShown", CGShown},
        {"Readed", Readed},
        {"GameFlags", GameFlags},
        {"GameParameter", GameParameter},
        {"SnapImage", SnapImage},
        {"Log", Log},
        {"NovelSystem", NovelSystem},
        {"SceneManager", SceneManager},
        {"BGM", BGM},
        {"LoopSE", LoopSE},
        {"SE", SE},
        {"WindowManager", WindowManager},
    };
    bool ok = true;
    for (const CSaveDataKey& key : data.GetKeys()) {
        const SaveDataLoader3::DataNode* node = data.FindNode(key);
        // Written before the lookup, so a record without a reader still gets its own line.
        out += DumpRecordLine(data, key);
        auto reader = kReaders.find(key.name);
        if (reader == kReaders.end()) {
            continue;
        }
        // A new stream for each record, so a failure midway does not disturb the next one.
        In in;
        node->GetReader(in);
        try {
            reader->second(in, out);
            // Bytes left over are reported in the text but do not count as an error.
            if (in.GetRemaining() != 0) {
                out += "  " + Number(in.GetRemaining()) + " bytes more\n";
            }
        } catch (const SaveDataLoader3::read_error& e) {
            if (ok) {
                error = "record [" + qzplatform::Cp932ToUtf8(key.name) + "] " + Number(key.id) +
                        ": " + e.what();
            }
            ok = false;
        }
    }
    return ok;
}

// Needs only the start of the record: the file flag and name behind the pixels are not read. The
// picture buffer is changed only after the size and pixels have passed their checks, so it keeps
// its old content on failure.
bool SnapImagePpm(const SaveDataLoader3::SaveData& data, std::vector<unsigned char>& ppm,
                  std::string& error) {
    const SaveDataLoader3::DataNode* node = data.FindNode(CSaveDataKey("SnapImage", 0));
    if (node == nullptr) {
        error = "no record [SnapImage] 0";
        return false;
    }
    In in;
    node->GetReader(in);
    try {
        const SnapPixels snap = ReadSnapPixels(in);
        // A binary PPM header with a maximum of 255, one byte a channel. For 800 x 600 it is 15
        // bytes long, and the pixels follow directly.
        const std::string header =
            "P6\n" + Number(snap.width) + " " + Number(snap.height) + "\n255\n";
        ppm.assign(header.begin(), header.end());
        // Copied in stored order. PPM viewers take the three bytes as red, green and blue, and the
        // first row as the top one.
        ppm.insert(ppm.end(), snap.pixels, snap.pixels + snap.bytes);
    } catch (const SaveDataLoader3::read_error& e) {
        error = std::string("record [SnapImage] 0: ") + e.what();
        return false;
    }
    return true;
}

} // namespace qztools
