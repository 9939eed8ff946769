/*
 * Mounts archives into one table of entries by name and reads single entries back out of them.
 * Initialize sets key, mask and cipher first, because mounting compares the key and unmasks the
 * directory, and reading deciphers with it. MountArchiveFrom checks an archive's header and
 * directory and hands its records to AddEntry; the ReadEntry functions later find an entry and go
 * through Read to ReadFrom, which fetches, deciphers and, if needed, unpacks it. Both halves see
 * the archive only as an IArchiveSource, a file or a block of memory. Sizes taken from an archive
 * are checked before memory is reserved for them.
 */
#include "engine/file/QZFileArchiveSystem.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "platform/win32/FileSystem.h"

#include <cstring>
#include <memory>
#include <vector>

CQZFileArchiveSystem g_FileArchiveSystem;

namespace {

using Kind = CQZFile::Kind;

// Builds the number from single bytes, lowest first, so neither alignment nor the host's byte
// order matters: 10 27 00 00 gives 0x2710, or 10,000. The caller must have checked that four bytes
// are there.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The decoder's own bound: one flag byte and eight literals give at most 144 bytes per 17.
bool UnpackedSizeFits(std::uint32_t unpacked, std::uint32_t stored) {
    // Nine is 144 / 17, about 8.47, rounded up: 100 stored bytes pass for up to 900 unpacked ones,
    // and 0 stored bytes only for 0. The product is taken in 64 bits because nine times a large
    // 32-bit size would wrap.
    return static_cast<std::uint64_t>(unpacked) <= 9ull * stored;
}

// Joins the two halves into one number, so that times compare with a plain <. The high half is
// widened before the shift, which would otherwise push it out of 32 bits.
std::uint64_t FileTimeOf(const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

CQZLogManager* Log() {
    return CQZSingleton<CQZLogManager>::GetInstance();
}

// Adds no separator, so the application folder has to end with one.
std::string HostPathOf(const std::string& archive) {
    return GetApplicationFolder() + archive;
}

} // namespace

// m_size is filled while m_file is being initialized. If m_size has a default initializer it must
// be declared before m_file, or that initializer would overwrite the size.
CQZArchiveFileSource::CQZArchiveFileSource(const std::string& hostPath)
    : m_file(qzplatform::OpenFileForReading(hostPath, &m_size)) {}

CQZArchiveFileSource::~CQZArchiveFileSource() {
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
    }
}

// The size is written even when the open failed; only the return value tells whether it means
// anything.
bool CQZArchiveFileSource::GetSize(std::uint64_t* size) const {
    *size = m_size;
    return m_file != INVALID_HANDLE_VALUE;
}

bool CQZArchiveFileSource::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) const {
    return m_file != INVALID_HANDLE_VALUE && qzplatform::ReadFileAt(m_file, offset, buffer, size);
}

bool CQZArchiveMemorySource::GetSize(std::uint64_t* size) const {
    *size = m_size;
    return true;
}

bool CQZArchiveMemorySource::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) const {
    // Compares with what is left instead of adding, since offset + size could wrap. Of 100 bytes,
    // 20 at offset 90 fail because 10 remain; 0 bytes at offset 100 pass.
    if (offset > m_size || size > m_size - offset) {
        return false;
    }
    // memcpy must not be given null pointers even for a length of 0, and an empty read may come
    // with one.
    if (size != 0) {
        std::memcpy(buffer, m_pData + offset, size);
    }
    return true;
}

void CQZFileArchiveSystem::Refuse(const std::string& archive, const std::string& reason) {
    m_lastError = reason;
    Log()->Write("Archive [%s] refused: %s\n", archive.c_str(), reason.c_str());
}

void CQZFileArchiveSystem::Initialize(const std::string& key, bool archiveFirst, bool mount,
                                      unsigned char mask) {
    // A second Initialize starts from an empty table, so entries mounted under an earlier key do
    // not survive.
    ClearEntries();
    m_key = key;
    m_archiveFirst = archiveFirst;
    m_mask = mask;
    m_cipher.SetKey(m_key.data(), static_cast<std::uint32_t>(m_key.size()));
    if (m_key.empty()) {
        Log()->Write("No archive key: no archive is mounted\n");
        return;
    }
    if (!mount) {
        return;
    }
    // The order of this list matters: it decides which of two equally old copies of a name is
    // kept.
    std::vector<std::string> archives =
        qzplatform::ListFilesWithSuffix(GetApplicationFolder(), ".arc");
    for (const std::string& archive : archives) {
        if (!MountArchive(archive)) {
            // The rest stay unmounted, and the scratch buffers as they were.
            return;
        }
    }
    if (!archives.empty()) {
        // Only an early reservation; each Temp read reserves the size it needs itself.
        g_FileReadBuffer.Reserve(1024);
        g_FileDecodeBuffer.Reserve(1024);
    }
}

bool CQZFileArchiveSystem::Exists(const std::string& name) const {
    return m_entries.find(name) != m_entries.end();
}

// The pointer leads into the table, so it must not be kept across ClearEntries or Initialize.
const CQZFileArchiveSystem::Entry* CQZFileArchiveSystem::FindEntry(const std::string& name) const {
    auto it = m_entries.find(name);
    return it != m_entries.end() ? &it->second : nullptr;
}

void CQZFileArchiveSystem::AddEntry(const std::string& name, const std::string& archive,
                                    std::uint64_t offset, std::uint32_t storedSize,
                                    std::uint32_t unpackedSize, DWORD timeLow, DWORD timeHigh) {
    Entry entry{archive, offset, storedSize, unpackedSize, FILETIME{timeLow, timeHigh}};
    // entry is passed as a copy, not moved, because it is still needed when the name is already
    // taken: emplace then changes nothing, and the newer record has to replace the old one below.
    auto [it, inserted] = m_entries.emplace(name, entry);
    // Among archives the newest copy wins; on equal times the one mounted first stays.
    if (!inserted && FileTimeOf(it->second.time) < FileTimeOf(entry.time)) {
        it->second = std::move(entry);
    }
}

// The file is open only while its directory is read. The entries keep the archive's name, and Read
// opens it again.
bool CQZFileArchiveSystem::MountArchive(const std::string& archive) {
    CQZArchiveFileSource source(HostPathOf(archive));
    return MountArchiveFrom(archive, source);
}

// Works inward: header, directory size, directory bytes, key, records. Each step relies on the
// bounds the one before has proved, so their order must stay. Records enter the table one at a
// time, and those already added stay there if a later one is refused.
bool CQZFileArchiveSystem::MountArchiveFrom(const std::string& archive,
                                            const IArchiveSource& source) {
    if (m_key.empty()) {
        Refuse(archive, "no archive key");
        return false;
    }
    std::uint64_t fileSize = 0;
    if (!source.GetSize(&fileSize)) {
        Refuse(archive, "cannot be opened");
        return false;
    }
    unsigned char header[kHeaderSize];
    // The size is tested first, which also keeps fileSize - kHeaderSize below from going under
    // zero.
    if (fileSize < kHeaderSize || !source.ReadAt(0, header, kHeaderSize)) {
        Refuse(archive, "shorter than its 32-byte header");
        return false;
    }
    if (std::memcmp(header, kMagic, kMagicSize) != 0) {
        Refuse(archive, "not an archive (wrong magic)");
        return false;
    }
    // Three little-endian numbers follow at 16, 20 and 24: the directory's stored size, its
    // unpacked size and the number of records.
    const std::uint32_t dirStored = U32(header + 16);
    const std::uint32_t dirUnpacked = U32(header + 20);
    const std::uint32_t count = U32(header + 24);
    if (dirStored > fileSize - kHeaderSize) {
        Refuse(archive, "directory of " + std::to_string(dirStored) + " bytes beyond the file's " +
                            std::to_string(fileSize) + " bytes");
        return false;
    }
    // Tested before Decode makes its array, so a damaged header cannot ask for gigabytes on behalf
    // of a small directory.
    if (!UnpackedSizeFits(dirUnpacked, dirStored)) {
        Refuse(archive, "directory cannot unpack from " + std::to_string(dirStored) + " to " +
                            std::to_string(dirUnpacked) + " bytes");
        return false;
    }
    std::vector<unsigned char> stored(dirStored);
    if (!source.ReadAt(kHeaderSize, stored.data(), dirStored)) {
        Refuse(archive, "directory cannot be read");
        return false;
    }
    // The mask lies over the packed bytes, so it has to come off before decoding. XOR undoes
    // itself.
    for (unsigned char& c : stored) {
        c ^= m_mask;
    }
    std::unique_ptr<unsigned char[]> unpacked;
    const unsigned char* dir = stored.data();
    std::uint32_t dirSize = dirStored;
    // An unpacked size of 0 marks a directory stored plain. dir then points into stored, otherwise
    // into unpacked, and both live until the records have been read.
    if (dirUnpacked != 0) {
        unsigned char* out = nullptr;
        if (!m_lzss.Decode(stored.data(), dirStored, &out, dirUnpacked, true)) {
            Refuse(archive, "directory stream runs out");
            return false;
        }
        unpacked.reset(out);
        dir = out;
        dirSize = dirUnpacked;
    }
    // The directory opens with the key and a NUL. An empty directory skips the search, as its data
    // pointer may be null, and is refused.
    const void* nul = dirSize != 0 ? std::memchr(dir, 0, dirSize) : nullptr;
    if (nul == nullptr) {
        Refuse(archive, "no end to the key within the directory");
        return false;
    }
    const auto keyLength = static_cast<std::uint32_t>(static_cast<const unsigned char*>(nul) - dir);
    if (std::string(reinterpret_cast<const char*>(dir), keyLength) != m_key) {
        Refuse(archive, "another archive key");
        return false;
    }
    // Record offsets count from the end of the directory: with 500 stored directory bytes, offset
    // 100 is file position 632. The sum is 64-bit, so data may lie beyond 4 GiB.
    const std::uint64_t dataBase = kHeaderSize + static_cast<std::uint64_t>(dirStored);
    // The NUL was found inside the directory, so at is at most dirSize. The two checks in the loop
    // keep it so, and dirSize - at cannot wrap.
    std::uint32_t at = keyLength + 1;
    // Every record takes 24 bytes at least, so a count beyond the directory ends here too.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (dirSize - at < kRecordSize) {
            Refuse(archive, "record " + std::to_string(i) + " of " + std::to_string(count) +
                                " runs past the directory's end");
            return false;
        }
        const unsigned char* record = dir + at;
        const std::uint32_t nameLength = U32(record + 12);
        // With 100 bytes left and 24 taken by the fixed part, a name may have up to 76.
        // Subtracting keeps a huge length from wrapping the sum.
        if (nameLength > dirSize - at - kRecordSize) {
            Refuse(archive, "the name of record " + std::to_string(i) + " of " +
                                std::to_string(count) + " runs past the directory's end");
            return false;
        }
        // The name follows the fixed part without needing a NUL and is copied, so the directory
        // can be freed afterwards. The entry's offset and sizes are not checked here; ReadFrom
        // does that against the archive.
        AddEntry(std::string(reinterpret_cast<const char*>(record + kRecordSize), nameLength),
                 archive, dataBase + U32(record), U32(record + 4), U32(record + 8),
                 U32(record + 16), U32(record + 20));
        at += kRecordSize + nameLength;
    }
    return true;
}

unsigned char* CQZFileArchiveSystem::ReadEntry(const std::string& name) {
    return Read(name, Kind::Whole, nullptr);
}

unsigned char* CQZFileArchiveSystem::ReadEntryText(const std::string& name) {
    return Read(name, Kind::Text, nullptr);
}

unsigned char* CQZFileArchiveSystem::ReadEntryTemp(const std::string& name) {
    return Read(name, Kind::Temp, nullptr);
}

unsigned char* CQZFileArchiveSystem::ReadEntryFrom(const std::string& name, CQZFile::Kind kind,
                                                   const IArchiveSource& source) {
    // The given source stands in for the entry's own archive, whose name then serves only the log.
    return Read(name, kind, &source);
}

unsigned char* CQZFileArchiveSystem::Read(const std::string& name, Kind kind,
                                          const IArchiveSource* source) {
    auto it = m_entries.find(name);
    // A name that is not in the table is no error: nothing is logged and the last error stays,
    // since the caller may still look on disk.
    if (it == m_entries.end()) {
        return nullptr;
    }
    const Entry& entry = it->second;
    if (source != nullptr) {
        return ReadFrom(name, entry, kind, *source);
    }
    // Opened for this read only: nothing keeps a handle between reads.
    CQZArchiveFileSource file(HostPathOf(entry.archive));
    return ReadFrom(name, entry, kind, file);
}

unsigned char* CQZFileArchiveSystem::ReadFrom(const std::string& name, const Entry& entry,
                                              Kind kind, const IArchiveSource& source) {
    // Each failure records its reason and returns null, leaving m_lastReadSize untouched. Arrays
    // made so far are freed by their unique_ptr.
    auto fail = [&](const char* reason) -> unsigned char* {
        m_lastError = reason;
        Log()->Write("Archive entry [%s] in [%s] cannot be read: %s\n", name.c_str(),
                     entry.archive.c_str(), reason);
        return nullptr;
    };
    const std::uint32_t stored = entry.storedSize;
    const std::uint32_t unpacked = entry.unpackedSize;
    if (unpacked != 0 && !UnpackedSizeFits(unpacked, stored)) {
        return fail("its unpacked size is beyond what its stored bytes can give");
    }
    std::uint64_t fileSize = 0;
    if (!source.GetSize(&fileSize)) {
        return fail("the archive cannot be opened");
    }
    // Checked at each read, because the archive is opened anew and may have become shorter since
    // it was mounted.
    if (entry.offset > fileSize || stored > fileSize - entry.offset) {
        return fail("it runs past the archive's end");
    }

    // The stored bytes: the result itself when plain, else only the decoder's input.
    std::unique_ptr<unsigned char[]> owned;
    unsigned char* bytes = nullptr;
    if (kind == Kind::Temp) {
        bytes = g_FileReadBuffer.Reserve(stored);
    } else {
        // Only plain text needs the extra byte here; packed text gets its NUL in the decoded
        // array. Widening to size_t comes before the addition.
        const bool nul = kind == Kind::Text && unpacked == 0;
        owned.reset(new unsigned char[static_cast<std::size_t>(stored) + (nul ? 1 : 0)]);
        bytes = owned.get();
    }
    if (!source.ReadAt(entry.offset, bytes, stored)) {
        return fail("the archive ends early");
    }
    // Deciphers in place, before any unpacking, because the cipher lies over the stored bytes.
    if (!m_cipher.Decrypt(bytes, stored)) {
        return fail("no archive key");
    }
    if (unpacked == 0) {
        if (kind == Kind::Text) {
            bytes[stored] = 0;
        }
        m_lastReadSize = stored;
        // release hands the array to the caller, who frees it with delete[]; a Temp pointer stays
        // with the scratch buffer.
        return kind == Kind::Temp ? bytes : owned.release();
    }

    unsigned char* out = nullptr;
    std::unique_ptr<unsigned char[]> decoded;
    bool ok = false;
    switch (kind) {
    case Kind::Whole:
        ok = m_lzss.Decode(bytes, stored, &out, unpacked, true);
        // Takes the new array over at once; after a failed Decode out is null, and so is decoded.
        decoded.reset(out);
        break;
    case Kind::Text:
        // Decode would allocate exactly the unpacked size, leaving no room for the NUL, so the
        // array is made here, one byte longer.
        decoded.reset(new unsigned char[static_cast<std::size_t>(unpacked) + 1]);
        out = decoded.get();
        ok = m_lzss.Decode(bytes, stored, &out, unpacked, false);
        out[unpacked] = 0;
        break;
    case Kind::Temp:
        // Input and output need separate buffers, since the stored bytes are still being read
        // while the result is written. A packed Temp entry therefore ends up in the decode buffer,
        // a plain one in the read buffer.
        out = g_FileDecodeBuffer.Reserve(unpacked);
        ok = m_lzss.Decode(bytes, stored, &out, unpacked, false);
        break;
    }
    if (!ok) {
        return fail("its stream runs out");
    }
    m_lastReadSize = unpacked;
    return kind == Kind::Temp ? out : decoded.release();
}

// Forgets the entries only; key, mask and cipher remain, so archives can be mounted again without
// Initialize.
void CQZFileArchiveSystem::ClearEntries() {
    m_entries.clear();
}
