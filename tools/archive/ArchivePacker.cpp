/*
 * Turns a folder into one archive: files are gathered under code page 932 names, sorted,
 * compressed where the encoder takes them and enciphered, while a directory of records is built
 * beside them. ArchiveImage holds the result as separate fields, and Serialize joins them without
 * checking or recomputing any. After a change to key or records the directory must be stored again
 * before Serialize, or the change does not reach the output.
 */
#include "tools/archive/ArchivePacker.h"

#include "engine/file/LZSS.h"
#include "engine/file/QZXOREncryption.h"
#include "platform/win32/CodePage.h"
#include "tools/scenario/Cp932Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace qztools {

namespace {

// Appends the value low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// The LZSS stream when the encoder takes the bytes, else nothing.
std::optional<Bytes> Compress(const Bytes& bytes) {
    auto lzss = std::make_unique<CLZSS>();
    unsigned char* out = nullptr;
    std::uint32_t size = 0;
    if (!lzss->Encode(bytes.data(), &out, static_cast<std::uint32_t>(bytes.size()), &size, true)) {
        return std::nullopt;
    }
    Bytes stream(out, out + size);
    delete[] out;
    return stream;
}

// Walks whole characters, since the second byte of a two-byte character can be 0x5C, the
// backslash, without being a separator; 0x95 0x5C is one such character.
bool HasSeparator(const std::string& cp932) {
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        auto c = static_cast<unsigned char>(cp932[i]);
        if (qzplatform::IsLeadByte(c)) {
            ++i;
        } else if (c == '\\' || c == '/') {
            return true;
        }
    }
    return false;
}

} // namespace

// A record takes 24 bytes, six 32-bit values with the low half of the file time first, then the
// name without a terminator, so a reader needs nameLength to find the next record.
Bytes PlainDirectory(const ArchiveImage& image) {
    Bytes dir(image.key.begin(), image.key.end());
    dir.push_back(0);
    for (const ArchiveRecord& r : image.records) {
        PutU32(dir, r.offset);
        PutU32(dir, r.storedSize);
        PutU32(dir, r.unpackedSize);
        PutU32(dir, r.nameLength);
        PutU32(dir, static_cast<std::uint32_t>(r.fileTime));
        PutU32(dir, static_cast<std::uint32_t>(r.fileTime >> 32));
        dir.insert(dir.end(), r.name.begin(), r.name.end());
    }
    return dir;
}

void StoreDirectory(ArchiveImage& image, unsigned char mask, bool plain) {
    StoreDirectoryBytes(image, PlainDirectory(image), mask, plain);
}

// Compression comes before the XOR, so a reader undoes the mask first and then unpacks. When plain
// is set or the encoder refuses, dirUnpacked stays 0, which marks the directory as not compressed.
void StoreDirectoryBytes(ArchiveImage& image, Bytes dir, unsigned char mask, bool plain) {
    image.dirUnpacked = 0;
    if (!plain) {
        if (std::optional<Bytes> packed = Compress(dir)) {
            image.dirUnpacked = static_cast<std::uint32_t>(dir.size());
            dir = std::move(*packed);
        }
    }
    for (unsigned char& c : dir) {
        c ^= mask;
    }
    image.directory = std::move(dir);
    image.dirStored = static_cast<std::uint32_t>(image.directory.size());
}

ArchiveImage BuildArchive(std::vector<PackFile> files, const PackOptions& options) {
    // std::string compares bytes as unsigned, so names starting with a byte from 0x80 up come
    // after the ASCII ones. Sorting also makes the archive independent of the order the folder was
    // listed in.
    std::sort(files.begin(), files.end(),
              [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
    CQZXOREncryption cipher;
    cipher.SetKey(options.key.data(), static_cast<std::uint32_t>(options.key.size()));
    ArchiveImage image;
    image.key = options.key;
    for (PackFile& file : files) {
        ArchiveRecord record;
        record.name = file.name;
        record.nameLength = static_cast<std::uint32_t>(file.name.size());
        record.fileTime = file.fileTime;
        // The data gathered so far gives the offset: entries stored in 10 and 5 bytes start at 0
        // and 10.
        record.offset = static_cast<std::uint32_t>(image.data.size());
        Bytes stored = std::move(file.bytes);
        if (!options.store) {
            if (std::optional<Bytes> packed = Compress(stored)) {
                record.unpackedSize = static_cast<std::uint32_t>(stored.size());
                stored = std::move(*packed);
            }
        }
        record.storedSize = static_cast<std::uint32_t>(stored.size());
        cipher.Encrypt(stored.data(), record.storedSize);
        image.data.insert(image.data.end(), stored.begin(), stored.end());
        image.records.push_back(std::move(record));
    }
    image.count = static_cast<std::uint32_t>(image.records.size());
    // Comes last, because the directory is laid out from the finished records.
    StoreDirectory(image, options.mask, options.plainDirectory);
    return image;
}

// With the default magic the header is 32 bytes, 16 of magic and four 32-bit values, so the data
// starts at 32 + dirStored.
Bytes Serialize(const ArchiveImage& image) {
    Bytes out(image.magic.begin(), image.magic.end());
    PutU32(out, image.dirStored);
    PutU32(out, image.dirUnpacked);
    PutU32(out, image.count);
    PutU32(out, image.unused);
    out.insert(out.end(), image.directory.begin(), image.directory.end());
    out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

// 11644473600 is the number of seconds from 1601 to 1970. One second and 250 ns after the Unix
// epoch gives 116444736010000002; what is left below 100 ns is dropped.
std::uint64_t FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
    return static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000ull + nanoseconds / 100;
}

// Converts the path one part at a time, so a separator found in a converted part must have come
// from a character, not from the path itself. "sub/a.txt" becomes "sub\a.txt". On failure name may
// hold the parts already converted.
bool ArchiveNameOf(const std::string& relativeUtf8, std::string& name, std::string& error) {
    name.clear();
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type slash = relativeUtf8.find('/', start);
        std::string part = relativeUtf8.substr(start, slash == std::string::npos ? std::string::npos
                                                                                 : slash - start);
        std::string cp932;
        std::string bad;
        const bool exact = Utf8ToCp932Exact(part, cp932, bad);
        if (exact && HasSeparator(cp932)) {
            error = "\"" + relativeUtf8 + "\": \"" + part +
                    "\" would hold a folder separator in code page 932";
            return false;
        }
        if (!exact) {
            error = "\"" + relativeUtf8 + "\": \"" + part + "\" has no code page 932 form";
            return false;
        }
        name += cp932;
        if (slash == std::string::npos) {
            return true;
        }
        name += '\\';
        start = slash + 1;
    }
}

// Appends to files and stops at the first one it cannot name or read; those gathered before it
// stay in the list.
bool CollectFolder(const std::string& folder, std::optional<std::uint64_t> fileTime,
                   const std::string& skipPath, std::vector<PackFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "\"" + folder + "\" is not a folder";
        return false;
    }
    const fs::path root(folder);
    fs::path skip;
    if (!skipPath.empty()) {
        // Weakly canonical, because the archive being written may not exist yet.
        skip = fs::weakly_canonical(skipPath, ec);
    }
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::error_code entryError;
        // When the skip path does not exist, equivalent reports an error and returns false, so the
        // file is kept.
        if (!it->is_regular_file(entryError) ||
            (!skip.empty() && fs::equivalent(it->path(), skip, entryError))) {
            continue;
        }
        PackFile file;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (!ArchiveNameOf(relative, file.name, error)) {
            return false;
        }
        std::ifstream in(it->path(), std::ios::binary);
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "\"" + it->path().string() + "\" cannot be read";
            return false;
        }
        if (fileTime) {
            file.fileTime = *fileTime;
        } else {
            struct stat st {};
            if (stat(it->path().c_str(), &st) != 0) {
                error = "\"" + it->path().string() + "\" cannot be read";
                return false;
            }
            file.fileTime =
                FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
        }
        files.push_back(std::move(file));
    }
    // A listing error ends the loop just as the last entry does, so only ec tells them apart.
    if (ec) {
        error = "\"" + folder + "\" cannot be listed: " + ec.message();
        return false;
    }
    return true;
}

} // namespace qztools
