#pragma once
// The archive file system: one name table over the mounted "*.arc" files, looked up by exact,
// case-sensitive name. Mounting and reading arrive with the archive format; until then the
// table stays empty, every lookup misses and every read gives null.

#include "platform/win32/WinTypes.h"

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <string>

class CQZFileArchiveSystem {
public:
    // Where one entry's bytes lie.
    struct Entry {
        std::string archive; // the archive's file name, relative to the working folder
        std::uint32_t offset = 0;
        std::uint32_t storedSize = 0;
        std::uint32_t unpackedSize = 0; // 0: stored without compression
        FILETIME time{};
    };

    CQZFileArchiveSystem() = default;
    CQZFileArchiveSystem(const CQZFileArchiveSystem&) = delete;
    CQZFileArchiveSystem& operator=(const CQZFileArchiveSystem&) = delete;
    virtual ~CQZFileArchiveSystem() { ClearEntries(); }

    bool Exists(const std::string& name) const;
    // New arrays (the caller frees them with delete[]); ReadEntryText adds one NUL.
    unsigned char* ReadEntry(const std::string& name);
    unsigned char* ReadEntryText(const std::string& name);
    // Into the file scratch buffers; valid until the next scratch read.
    unsigned char* ReadEntryTemp(const std::string& name);
    void ClearEntries();

    bool IsArchiveFirst() const { return m_archiveFirst; }
    // Bytes of the last successful read (a text read's NUL not counted).
    std::uint32_t GetLastReadSize() const { return m_lastReadSize; }

private:
    boost::unordered_map<std::string, Entry> m_entries;
    std::uint32_t m_lastReadSize = 0;
    bool m_archiveFirst = false;
    std::string m_key;
};

extern CQZFileArchiveSystem g_FileArchiveSystem;
