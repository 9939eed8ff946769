/*
 * Builds a small save container from a hex string and derives broken or unusual variants of it for
 * testing a loader. Each variant starts from a fresh copy of the golden bytes, changes them at
 * fixed offsets and is paired with the point where loading is expected to stop. The offsets hold
 * only for the unedited bytes, so a change to the hex string means working them out again, and an
 * edit that moves bytes must mind which offsets lie behind it.
 */
#include "tools/save/ConfigFixture.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qztools {

namespace {

constexpr char kGoldenHex[] = "5f534156455f444154415f46494c455f00000000" // magic, version 0
                              "060000000000000052656164656417000000"     // "Readed" 0, 23 bytes:
                              "62696e5c612e62696e00"                     //   "bin\a.bin"
                              "400000000500000000000000"                 //   64 bits: 0 and 2
                              "00"                                       //   flag 0
                              "0600000000000000436f6e66696718000000"     // "Config" 0, 24 bytes:
                              "02000000"                                 //   2 pairs
                              "00000000640000000100000050000000"         //   0: 100, 1: 80
                              "00000000"                                 //   windowed
                              "0700000000000000434753686f776e09000000"   // "CGShown" 0, 9 bytes:
                              "01000000"                                 //   1 name
                              "6576303100"                               //   "ev01"
                              "0000000000000000";                        // end mark

// Offsets into the golden bytes.
constexpr std::size_t kReadedSize = 0x22;
// The size word at 0x22 takes 4 bytes, so the payload starts at 0x26; its 23 bytes end at 0x3d,
// where the Config record begins.
constexpr std::size_t kReadedPayload = 0x26;
constexpr std::size_t kReadedBitCount = 0x30;
constexpr std::size_t kConfigRecord = 0x3d;
constexpr std::size_t kConfigCount = 0x4f;
constexpr std::size_t kCGShownRecord = 0x67;
constexpr std::size_t kCGShownCount = 0x7a;
constexpr std::size_t kEndMark = 0x83;

// Two digits make one byte, so "5f53" gives 0x5f, 0x53. A single digit left at the end is dropped,
// and stoi throws on a pair that does not start with a number.
Bytes FromHex(const char* hex) {
    Bytes bytes;
    for (std::size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
        bytes.push_back(
            static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    }
    return bytes;
}

// Overwrites four bytes in place, lowest first, so no later offset moves: 1000000000 is 0x3B9ACA00
// and is stored as 00 ca 9a 3b. All four bytes must already exist.
void SetU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Adds no 0 byte; one is present only if the string itself contains it.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The name is kept as a pointer, so it must outlive the variant; string literals do.
MalformedConfigFile Edited(const char* name, ConfigLoadStop stop,
                           const std::function<void(Bytes&)>& edit) {
    Bytes bytes = GoldenConfigFile();
    edit(bytes);
    return {name, bytes, stop};
}

// The size must be below the golden 139 bytes, since a larger one would append zeros. A cut
// anywhere is expected to refuse the whole container.
MalformedConfigFile Cut(const char* name, std::size_t size) {
    return Edited(name, ConfigLoadStop::Container, [size](Bytes& b) { b.resize(size); });
}

} // namespace

Bytes GoldenConfigFile() {
    return FromHex(kGoldenHex);
}

std::vector<MalformedConfigFile> MalformedConfigFiles() {
    using S = ConfigLoadStop;
    return {
        Edited("bad magic", S::Container, [](Bytes& b) { b[0] = 'X'; }),
        Cut("cut in the header", 10),
        Cut("cut in a record header", 0x1f),
        Cut("cut in the Readed payload", 0x30),
        Cut("cut in the Config payload", 0x58),
        Cut("cut in the CGShown payload", 0x80),
        Cut("cut in the end mark", 0x87),
        Edited("Config n = 0xFFFFFFFF", S::Config,
               [](Bytes& b) { SetU32(b, kConfigCount, 0xFFFFFFFFu); }),
        // A negative count reads no names.
        Edited("CGShown n = -1", S::Nowhere,
               [](Bytes& b) { SetU32(b, kCGShownCount, 0xFFFFFFFFu); }),
        Edited("CGShown n = 10^9", S::CGShown,
               [](Bytes& b) { SetU32(b, kCGShownCount, 1000000000u); }),
        Edited("Readed N = 0xFFFFFFFF", S::Readed,
               [](Bytes& b) { SetU32(b, kReadedBitCount, 0xFFFFFFFFu); }),
        Edited("Readed name without NUL", S::Readed,
               [](Bytes& b) {
                   // Nine characters without the closing 0 replace the whole 23-byte payload.
                   Bytes name = Text("bin\\a.bin");
                   b.erase(b.begin() + kReadedPayload, b.begin() + kConfigRecord);
                   b.insert(b.begin() + kReadedPayload, name.begin(), name.end());
                   // The size word lies before the erased range, so its offset still holds. It
                   // becomes 9 to keep the container well formed, which lets the fault show in the
                   // Readed record itself.
                   SetU32(b, kReadedSize, static_cast<std::uint32_t>(name.size()));
               }),
        // The second node, 32 bits with bit 1 and flag 1, is the one kept.
        Edited("Readed file twice", S::Nowhere,
               [](Bytes& b) {
                   // The length 10 takes in the literal's closing 0 byte, which ends the file
                   // name.
                   Bytes node = Text(std::string("bin\\a.bin", 10));
                   const Bytes rest = {0x20, 0, 0, 0, 0x02, 0, 0, 0, 0x01};
                   node.insert(node.end(), rest.begin(), rest.end());
                   b.insert(b.begin() + kConfigRecord, node.begin(), node.end());
                   // The new node has 10 + 9 = 19 bytes, so the payload grows from 23 to 42.
                   SetU32(b, kReadedSize, static_cast<std::uint32_t>(23 + node.size()));
               }),
        Edited("CGShown missing", S::CGShown,
               [](Bytes& b) { b.erase(b.begin() + kCGShownRecord, b.begin() + kEndMark); }),
        Edited("Config twice", S::Container,
               [](Bytes& b) {
                   // Copied out first, because a vector cannot insert a range of its own elements.
                   Bytes config(b.begin() + kConfigRecord, b.begin() + kCGShownRecord);
                   b.insert(b.begin() + kEndMark, config.begin(), config.end());
               }),
    };
}

} // namespace qztools
