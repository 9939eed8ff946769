#pragma once
// The archive file system: one name table over the mounted "*.arc" files of the application
// folder, looked up by exact, case-sensitive name. An entry is read back on demand with one
// open and one read at its offset, deciphered with the archive key and, when packed,
// LZSS-decoded. Every size and offset an archive gives is checked before anything is
// allocated. Main thread only.
//
// Archive, little-endian: "VORNACK_ARC_FILE", u32 directory stored size, u32 directory
// unpacked size (0: plain), u32 entry count, u32 unused; then the stored directory, every byte
// XOR the scramble mask (an LZSS stream when packed) holding the archive key with its NUL and
// per entry: u32 data offset from the directory's end, u32 stored size, u32 unpacked size (0:
// plain), u32 name length, FILETIME, the name. Each entry's bytes are XOR the key, the key
// starting over at the entry's first byte.

#include "engine/file/LZSS.h"
#include "engine/file/QZFile.h"
#include "engine/file/QZXOREncryption.h"
#include "generated/BuildKeys.h"
#include "platform/win32/WinTypes.h"

#include <boost/unordered_map.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// Where an archive's bytes come from.
class IArchiveSource {
public:
    virtual ~IArchiveSource() = default;
    // The archive's size now; false when it cannot be read at all.
    virtual bool GetSize(std::uint64_t* size) const = 0;
    // Exactly size bytes at offset, or false.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) const = 0;
};

// An archive file on disk, open for the object's life; its size is taken as it opens.
class CQZArchiveFileSource : public IArchiveSource {
public:
    explicit CQZArchiveFileSource(const std::string& hostPath);
    ~CQZArchiveFileSource() override;
    CQZArchiveFileSource(const CQZArchiveFileSource&) = delete;
    CQZArchiveFileSource& operator=(const CQZArchiveFileSource&) = delete;

    bool GetSize(std::uint64_t* size) const override;
    bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) const override;

private:
    std::uint64_t m_size = 0; // before m_file, whose opening sets it
    HANDLE m_file;
};

// Archive bytes a caller holds.
class CQZArchiveMemorySource : public IArchiveSource {
public:
    CQZArchiveMemorySource(const unsigned char* data, std::size_t size)
        : m_pData(data), m_size(size) {}
    bool GetSize(std::uint64_t* size) const override;
    bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size) const override;

private:
    const unsigned char* m_pData;
    std::size_t m_size;
};

class CQZFileArchiveSystem {
public:
    static constexpr char kMagic[] = "VORNACK_ARC_FILE";
    static constexpr std::size_t kMagicSize = 16;
    static constexpr std::size_t kHeaderSize = 32;
    static constexpr std::size_t kRecordSize = 24; // a directory record before its name

    // Where one entry's bytes lie.
    struct Entry {
        std::string archive; // the archive's host file name, relative to the application folder
        std::uint64_t offset = 0;
        std::uint32_t storedSize = 0;
        std::uint32_t unpackedSize = 0; // 0: stored without compression
        FILETIME time{};
    };

    CQZFileArchiveSystem() = default;
    CQZFileArchiveSystem(const CQZFileArchiveSystem&) = delete;
    CQZFileArchiveSystem& operator=(const CQZFileArchiveSystem&) = delete;
    virtual ~CQZFileArchiveSystem() { ClearEntries(); }

    // Forgets every entry and takes the key and the order of CQZFile's lookups; with mount,
    // mounts the "*.arc" files of the application folder in name order, stopping at the first
    // that is refused. When some were found and none refused, both file scratch buffers get
    // 1,024 bytes. An empty key mounts nothing.
    void Initialize(const std::string& key, bool archiveFirst, bool mount,
                    unsigned char mask = kScrambleMask);
    virtual bool Exists(const std::string& name) const;
    // A name met again is taken over only by a later file time.
    virtual void AddEntry(const std::string& name, const std::string& archive, std::uint64_t offset,
                          std::uint32_t storedSize, std::uint32_t unpackedSize, DWORD timeLow,
                          DWORD timeHigh);
    // archive: a host file name under the application folder (as given when none is set).
    // False, with one log line, when the archive is refused; the records of a directory that
    // breaks off stay mounted up to the broken one.
    bool MountArchive(const std::string& archive);
    // As MountArchive over bytes from source; the entries name archive.
    bool MountArchiveFrom(const std::string& archive, const IArchiveSource& source);

    // New arrays (the caller frees them with delete[]); ReadEntryText adds one NUL. Null for
    // a name not mounted, and after one log line for an entry that cannot be read.
    unsigned char* ReadEntry(const std::string& name);
    unsigned char* ReadEntryText(const std::string& name);
    // Into the file scratch buffers; valid until the next scratch read.
    unsigned char* ReadEntryTemp(const std::string& name);
    // The three reads with the entry's bytes from source instead of its archive file.
    unsigned char* ReadEntryFrom(const std::string& name, CQZFile::Kind kind,
                                 const IArchiveSource& source);
    void ClearEntries();

    const Entry* FindEntry(const std::string& name) const;
    const boost::unordered_map<std::string, Entry>& GetEntries() const { return m_entries; }
    bool IsArchiveFirst() const { return m_archiveFirst; }
    // Bytes of the last successful read (a text read's NUL not counted).
    std::uint32_t GetLastReadSize() const { return m_lastReadSize; }
    // Why the last refused mount or failed entry read failed, as its log line ends.
    const std::string& GetLastError() const { return m_lastError; }

private:
    void Refuse(const std::string& archive, const std::string& reason);
    unsigned char* Read(const std::string& name, CQZFile::Kind kind, const IArchiveSource* source);
    unsigned char* ReadFrom(const std::string& name, const Entry& entry, CQZFile::Kind kind,
                            const IArchiveSource& source);

    boost::unordered_map<std::string, Entry> m_entries;
    std::uint32_t m_lastReadSize = 0;
    bool m_archiveFirst = false;
    std::string m_key;
    std::string m_lastError;
    unsigned char m_mask = kScrambleMask;
    CQZXOREncryption m_cipher;
    CLZSS m_lzss;
};

extern CQZFileArchiveSystem g_FileArchiveSystem;
