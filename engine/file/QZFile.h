#pragma once
// Content files by name. Names are code page 932 with '\' separators, relative to the
// application folder; they are looked for on disk and in the mounted archives, disk first
// unless the archive system says otherwise. A name that would leave the game folder is never
// looked for on disk. Main thread only.

#include "engine/core/QZRecycleVector.h"

#include <cstdint>
#include <cstdio>

class CQZFile {
public:
    enum class Kind { Whole, Text, Temp };

    CQZFile() = default;
    CQZFile(const CQZFile&) = delete;
    CQZFile& operator=(const CQZFile&) = delete;
    // Closes an open stream; frees the data when it owns it and no stream was opened.
    ~CQZFile();

    // The bytes, or null after one failure line in the log. Who frees them follows
    // SetOwnsData (1, the default: this object). A second load frees what the first left.
    unsigned char* Load(const char* name);
    // As Load, with one NUL after the bytes (not counted in the size).
    unsigned char* LoadText(const char* name);
    // As Load, into a scratch buffer shared by every such load: valid until the next one.
    // Never owned.
    unsigned char* LoadTemp(const char* name);
    // A stdio stream opened "rb" on the disk file (never an archive entry). False on success.
    bool OpenStream(const char* name);

    unsigned char* GetData() const { return m_pData; }
    std::uint32_t GetSize() const { return m_size; }
    std::FILE* GetStream() const { return m_pStream; }
    bool IsStreamOpen() const { return m_bStreamOpened; }
    // 1: the destructor frees the data; anything else: the caller took it.
    void SetOwnsData(int owns) { m_ownsData = owns; }
    int GetOwnsData() const { return m_ownsData; }

private:
    unsigned char* LoadAs(const char* name, Kind kind);
    void FreeData();

    bool m_bStreamOpened = false;
    unsigned char* m_pData = nullptr;
    std::uint32_t m_size = 0;
    int m_ownsData = 1;
    std::FILE* m_pStream = nullptr;
};

// Whether name is on disk and a folder (wantDirectory) or not.
bool CheckPathExists(const char* name, bool wantDirectory);
// In an archive, or on disk as a file.
bool CheckFileExists(const char* name);
// A new array with the file's bytes, or null; the size goes to GetLastDiskReadSize. Files of
// 4 GiB or more are refused.
unsigned char* ReadWholeFile(const char* name);
// As ReadWholeFile with one NUL after the bytes.
unsigned char* ReadWholeFileText(const char* name);
// Into the read scratch buffer; the size (0 on failure) goes to GetLastDiskReadSize.
unsigned char* ReadWholeFileTemp(const char* name);
std::uint32_t GetLastDiskReadSize();

// The scratch buffers under LoadTemp: the read one takes raw bytes, the decode one what an
// archive entry unpacks to.
extern QZLib::recycle_vector<unsigned char> g_FileReadBuffer;
extern QZLib::recycle_vector<unsigned char> g_FileDecodeBuffer;
